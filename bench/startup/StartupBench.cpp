// Measures the time from starting a process to the first paint of its window, for Tolvane
// (startup_tolvane: the program's own start-up) and for an empty Qt window of the same size
// (startup_empty_window: a plain Qt Widgets program), in alternating rounds, and prints the
// medians and their ratio.
//
//   startup_bench [rounds]        the measurement (default 9 rounds), the files in memory (warm)
//   startup_bench rounds cold     each start from disk: the page cache is dropped before each one
//                                 (needs root; the whole machine's cache goes, so expect noise)
//
// Tolvane starts on one prefix for all rounds, set up as a player's would be: the system.reg
// of a prefix made by Wine's wineboot (about 1.7 MB; the trimmed copy among the test data
// when Wine is not installed), holding the game's server value, and a server file made by a
// first start. So each round is an ordinary start.
//
// Each start waits a moment after the one before has ended: the display server is still
// tearing down the last window's resources for a while after its process is gone, and on a
// server that shares the processors that would be charged to whichever start comes next.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TempPrefix.h"
#include "Wine.h"
#include "platform/registry/Registry.h"

namespace {

namespace fs = std::filesystem;

// The registry a player's prefix has, with the game's value set.
fs::path InstallRegistry(const tolvane::test::TempPrefix& prefix) {
    const fs::path source = tolvane::test::WineMissing().empty() ? tolvane::test::WinebootPrefix() / "system.reg"
                                                                 : fs::path(TOLVANE_TRIMMED_SYSTEM_REG);
    fs::copy_file(source, prefix.systemReg(), fs::copy_options::overwrite_existing);
    tolvane::platform::Registry registry(prefix.systemReg(), tolvane::platform::RegView::Bits32);
    if (!registry.OpenKey("Software\\Battle.net\\Configuration", true)) {
        std::fprintf(stderr, "cannot open the game's key in %s\n", prefix.systemReg().c_str());
        std::exit(1);
    }
    registry.WriteString("Server List", "europe.battle.net");
    return source;
}

bool cold = false;

// Writes back what is dirty and drops the page cache, so that the next start reads its
// program and libraries from disk.
void DropPageCache() {
    ::sync();
    std::FILE* f = std::fopen("/proc/sys/vm/drop_caches", "w");
    if (!f || std::fputs("3\n", f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot drop the page cache (needs root)\n");
        std::exit(1);
    }
}

double TimeOneStart(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (cold) DropPageCache();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setProcessEnvironment(env);
    const auto start = std::chrono::steady_clock::now();
    child.start(program, args);
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "%s %s never painted\n", qPrintable(program), qPrintable(args.join(' ')));
            std::exit(1);
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    child.waitForFinished(10000);
    return ms;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    cold = argc > 2 && std::strcmp(argv[2], "cold") == 0;
    QCoreApplication app(argc, argv);
    const QString empty = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_empty_window");
    const QString tolvane = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_tolvane");

    const tolvane::test::TempPrefix prefix;
    const fs::path registrySource = InstallRegistry(prefix);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), QString::fromStdString(prefix.root().string()));

    TimeOneStart(empty, {}, env);    // warms the file cache for both
    TimeOneStart(tolvane, {}, env);  // and makes the program's server file
    std::vector<double> plain, label, main;
    for (int i = 0; i < rounds; ++i) {
        plain.push_back(TimeOneStart(empty, {}, env));
        label.push_back(TimeOneStart(empty, {"label"}, env));
        main.push_back(TimeOneStart(tolvane, {}, env));
    }
    const double e = Median(plain), l = Median(label), m = Median(main);
    std::printf("start-up to first paint, median of %d %s runs (platform %s)\n", rounds, cold ? "cold" : "warm",
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  registry: %s (%ju bytes)\n", registrySource.c_str(),
                static_cast<std::uintmax_t>(fs::file_size(prefix.systemReg())));
    std::printf("  empty Qt window 300 x 126: %8.1f ms\n", e);
    std::printf("  the same with one label:   %8.1f ms  (for comparison)\n", l);
    std::printf("  Tolvane main window:       %8.1f ms\n", m);
    std::printf("  ratio main / empty:        %8.2f (goal: at most 1.20)\n", m / e);
    return 0;
}
