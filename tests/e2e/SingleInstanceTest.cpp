// One copy per prefix, with the real program on the X display: a second start for the same
// prefix (here through a link to it) brings the first copy's window forward and ends with status
// 0, so that only one window ever keeps the prefix's server table; a start for another prefix
// runs beside it, and a copy that was killed never keeps a new one from starting.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RunProgram.h"
#include "TempPrefix.h"
#include "store/ServerStore.h"

namespace fs = std::filesystem;
using namespace tolvane::test;

namespace tolvane {
namespace {

const QString kProgram = QStringLiteral(TOLVANE_BUILD_DIR "/src/ui/tolvane");

// What xdotool prints, one word a line; nothing when it fails.
std::optional<std::vector<std::string>> Xdotool(const QStringList& args) {
    QProcess run;
    run.start(QStringLiteral(TOLVANE_XDOTOOL), args);
    if (!run.waitForFinished(60000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    return SplitLines(run.readAllStandardOutput().toStdString());
}

std::string FirstWord(const std::optional<std::vector<std::string>>& lines) {
    return lines && !lines->empty() ? lines->front() : std::string();
}

// The names of the servers in the prefix's server file.
std::vector<std::string> ServersIn(const fs::path& prefix) {
    ServerStore store(prefix / "drive_c" / "windows" / "TL.dat", "C:\\WINDOWS\\TL.dat");
    store.OpenServerFile();
    std::vector<std::string> names;
    for (int k = 0; k < kSlots && !store.record().ServerName[k].empty(); ++k)
        names.push_back(store.record().ServerName[k].str());
    return names;
}

class SingleInstance : public ::testing::Test {
protected:
    SingleInstance() {
        env.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        // The locks and sockets of this test's copies, apart from any other's.
        fs::create_directories(runtime);
        fs::permissions(runtime, fs::perms::owner_all);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtime.string()));
    }
    ~SingleInstance() override {
        for (auto& copy : copies) {
            copy->kill();
            copy->waitForFinished();
        }
        fs::remove_all(home);
    }

    // Starts a copy for the prefix and returns it once its window shows.
    QProcess* StartCopy(const fs::path& prefix) {
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(env);
        copy->start(kProgram, {QStringLiteral("--prefix"), QString::fromStdString(prefix.string())});
        EXPECT_TRUE(copy->waitForStarted());
        copies.push_back(std::move(copy));
        return copies.back().get();
    }
    // Its main window, once it shows.
    std::string WindowOf(const QProcess& copy) {
        return FirstWord(
            Xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--all"),
                     QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(copy.processId()),
                     QStringLiteral("--name"), QStringLiteral("Kelm Tolvane")}));
    }
    std::vector<std::string> MainWindows() {
        return Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("Kelm Tolvane")})
            .value_or(std::vector<std::string>{});
    }
    std::string Focus() { return FirstWord(Xdotool({QStringLiteral("getwindowfocus")})); }
    // A real click at a point of the window's client area.
    void ClickAt(const std::string& window, int x, int y) {
        EXPECT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::fromStdString(window),
                             QString::number(x), QString::number(y), QStringLiteral("click"), QStringLiteral("1")}));
    }
    void Type(const char* text) {
        EXPECT_TRUE(Xdotool(
            {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QString::fromLatin1(text)}));
    }

    const fs::path home = MakeTempDir("home");
    const fs::path runtime = home / "runtime";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> copies;
};

TEST_F(SingleInstance, ASecondStartBringsTheFirstForwardAndEnds) {
    TempPrefix prefix;
    const fs::path link = home / "prefix-link";
    fs::create_directory_symlink(prefix.root(), link);

    QProcess* first = StartCopy(prefix.root());
    const std::string window = WindowOf(*first);
    ASSERT_FALSE(window.empty());

    // A window of the test's own takes the focus.
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.resize(100, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Focus() == std::to_string(other.winId()); }, 20000));

    const ProgramRun second =
        RunProgram(kProgram, {QStringLiteral("--prefix"), QString::fromStdString(link.string())}, env);
    ASSERT_TRUE(second.finished);
    EXPECT_FALSE(second.crashed);
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(MainWindows(), std::vector<std::string>{window});
    EXPECT_TRUE(QTest::qWaitFor([&] { return Focus() == window; }, 20000))
        << "the first copy was not brought forward: the focus is on " << Focus() << ", not " << window;
    other.hide();

    // A server added in the first copy, with real clicks and keys: the second start touched
    // nothing, and the server is there at the next start.
    ClickAt(window, 183, 22);  // « Add »
    ClickAt(window, 86, 33);   // the name box
    Type("Nova");
    ClickAt(window, 86, 61);  // the address box
    Type("192.0.2.9");
    ClickAt(window, 258, 61);  // OK
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> names = ServersIn(prefix.root());
            return std::find(names.begin(), names.end(), "Nova") != names.end();
        },
        20000));
    first->terminate();
    ASSERT_TRUE(first->waitForFinished());
    QProcess* again = StartCopy(prefix.root());
    ASSERT_FALSE(WindowOf(*again).empty());
    const std::vector<std::string> names = ServersIn(prefix.root());
    EXPECT_NE(std::find(names.begin(), names.end(), "Nova"), names.end());
}

TEST_F(SingleInstance, AnotherPrefixRunsBesideAndAKilledCopyBlocksNothing) {
    TempPrefix one, two;
    QProcess* first = StartCopy(one.root());
    ASSERT_FALSE(WindowOf(*first).empty());
    QProcess* beside = StartCopy(two.root());
    EXPECT_FALSE(WindowOf(*beside).empty());
    EXPECT_EQ(beside->state(), QProcess::Running) << beside->readAllStandardError().toStdString();
    EXPECT_EQ(MainWindows().size(), 2u);

    // Killed where it stands: its lock and socket stay behind.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished());
    QProcess* next = StartCopy(one.root());
    EXPECT_FALSE(WindowOf(*next).empty());
    EXPECT_EQ(next->state(), QProcess::Running);
}

}  // namespace
}  // namespace tolvane
