// Measures the time from starting a process to the first paint of its window, for Tolvane's
// main window (started as the program starts it) and for an empty Qt window of the same
// size, in alternating rounds, and prints the medians and their ratio.
//
//   startup_bench [rounds]        the measurement (default 9 rounds)
//   startup_bench --child empty           one start of the empty window
//   startup_bench --child label           the empty window with one text label (shown for
//                                         comparison: what the first text on screen costs)
//   startup_bench --child main <prefix>   one start of the main window on that prefix
//
// The main window starts on one prefix for all rounds, made by a first start, so each round
// is an ordinary start: the server file and the registry key already exist.
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "TempPrefix.h"
#include "ping/qt/QtHostResolver.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/QtAudioOut.h"
#include "ui/TolvaneApplication.h"
#include "ui/WaveCuePlayer.h"

namespace {

// Reports the first paint of the watched window once it has been painted.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};

int RunChild(int argc, char** argv, const std::string& mode, const char* prefixRoot) {
    if (mode == "empty" || mode == "label") {
        QApplication app(argc, argv);
        QWidget window;
        window.setFixedSize(tolvane::ui::kClientWidth, tolvane::ui::kClientHeight);
        if (mode == "label") new QLabel(QStringLiteral("Current Server"), &window);
        FirstPaint watch;
        window.installEventFilter(&watch);
        window.show();
        return app.exec();
    }
    tolvane::ui::TolvaneApplication app(argc, argv);
    using namespace tolvane::ui;
    TMainFormServices services;
    services.cues = std::make_unique<WaveCuePlayer>(BuiltInCueImages(), std::make_unique<QtAudioOut>());
    services.ping = tolvane::MakeWindowPing();
    TMainForm mainForm(tolvane::platform::Prefix(prefixRoot), std::move(services));
    THelpForm helpForm([&mainForm] { mainForm.PlayCue(tolvane::Cue::ButtonClick); });
    mainForm.SetHelpForm(&helpForm);
    FirstPaint watch;
    mainForm.installEventFilter(&watch);
    mainForm.show();
    return app.exec();
}

double TimeOneStart(const QString& self, const char* mode, const QString& prefixRoot) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto start = std::chrono::steady_clock::now();
    child.start(self, {QStringLiteral("--child"), QString::fromLatin1(mode), prefixRoot});
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000)) {
            std::fprintf(stderr, "the %s window never painted\n", mode);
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
    if (argc == 4 && std::string(argv[1]) == "--child") return RunChild(argc, argv, argv[2], argv[3]);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    const tolvane::test::TempPrefix prefix;
    const QString root = QString::fromStdString(prefix.root().string());
    TimeOneStart(self, "empty", root);  // warms the file cache for both
    TimeOneStart(self, "main", root);   // and makes the program's files
    std::vector<double> empty, label, main;
    for (int i = 0; i < rounds; ++i) {
        empty.push_back(TimeOneStart(self, "empty", root));
        label.push_back(TimeOneStart(self, "label", root));
        main.push_back(TimeOneStart(self, "main", root));
    }
    const double e = Median(empty), l = Median(label), m = Median(main);
    std::printf("start-up to first paint, median of %d runs (platform %s)\n", rounds,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  empty Qt window 300 x 126: %8.1f ms\n", e);
    std::printf("  the same with one label:   %8.1f ms  (for comparison)\n", l);
    std::printf("  Tolvane main window:       %8.1f ms\n", m);
    std::printf("  ratio main / empty:        %8.2f (goal: at most 1.20)\n", m / e);
    return 0;
}
