// Play Starcraft with a stale stored path, in the real window on the X display: the search
// of the drives takes seconds (a drive whose folders answer slowly), and meanwhile the window
// keeps painting while a real click on the button (xdotool's XTEST events) is not taken as a
// second Play Starcraft, then or afterwards.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "PaintCounter.h"
#include "TempPrefix.h"
#include "TestShare.h"
#include "ui/MainUnit.h"

namespace fs = std::filesystem;
using namespace tolvane::test;

namespace tolvane::ui {
namespace {

// A real click on the widget's centre, through the X server.
void ClickOnScreen(const QWidget& widget) {
    const QPoint at = widget.mapToGlobal(widget.rect().center());
    // No --sync: it waits for the pointer to move, which it never does when it is there already.
    const QStringList args{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                           QStringLiteral("click"), QStringLiteral("1")};
    ASSERT_EQ(QProcess::execute(QStringLiteral(TOLVANE_XDOTOOL), args), 0);
}

// The lines the game's stand-in has written, once at least `atLeast` are there (or time is up).
std::vector<std::string> Starts(const fs::path& log, std::size_t atLeast) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines;
    do {
        QTest::qWait(20);
        lines = fs::exists(log) ? SplitLines(ReadFile(log)) : std::vector<std::string>{};
    } while (lines.size() < atLeast && std::chrono::steady_clock::now() < until);
    return lines;
}

TEST(SearchWindow, PaintsDuringALongSearchAndTakesNoClickMadeMeanwhile) {
    const std::string unavailable = TestShare::Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;

    // Drive d: lists each of its two folders in 1.5 s; drive e: holds the game, here a host
    // program that notes each start. The stored path names no file, so Play Starcraft searches
    // c:, d: (3 s), then e:.
    TempPrefix prefix;
    const fs::path slowDrive = prefix.addDrive('d');
    const fs::path gameDrive = prefix.addDrive('e');
    TestShare slow(slowDrive, {1500, {"readme.txt"}, "tolvane-test", "slowdisk"});
    ASSERT_TRUE(slow.mounted());
    const fs::path starts = MakeTempDir("starts") / "log";
    WriteFile(gameDrive / "Starcraft.exe", "#!/bin/sh\necho started >> '" + starts.string() + "'\n");
    fs::permissions(gameDrive / "Starcraft.exe", fs::perms::owner_all);

    std::vector<std::string> errors;
    TMainFormServices services;
    services.reportError = [&errors](const std::string& text) { errors.push_back(text); };
    TMainForm form(platform::Prefix(prefix.root()), std::move(services));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const std::string statusBefore = form.Status();

    PaintCounter painted;
    form.LblStatus->installEventFilter(&painted);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        form.LblStatus->update();
    });
    ticker.start(20);
    // A second, real click on Play Starcraft while the first one's search runs.
    bool clickedDuringSearch = false;
    QTimer::singleShot(800, &form, [&] {
        ClickOnScreen(*form.BtnLaunchSC);
        clickedDuringSearch = true;
    });

    const auto start = std::chrono::steady_clock::now();
    QTest::mouseClick(form.BtnLaunchSC, Qt::LeftButton);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const int ticksDuring = ticks;
    const int paintsDuring = painted.paints;
    ticker.stop();

    ASSERT_GE(seconds, 3.0) << "the search did not wait for the slow drive";
    ASSERT_TRUE(clickedDuringSearch);
    // About one tick every 20 ms while it searched; a frozen window has none.
    EXPECT_GT(ticksDuring, 50);
    EXPECT_GT(paintsDuring, 50);

    // One start, and it stays one: the click made during the search was not kept for later.
    EXPECT_EQ(Starts(starts, 1).size(), 1u);
    QTest::qWait(1000);
    EXPECT_EQ(Starts(starts, 1).size(), 1u);
    const std::vector<std::string> requests = slow.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "readdir /"), 1) << "searched twice";
    EXPECT_EQ(form.Status(), statusBefore);

    // The same real click once the window is idle is taken: the game starts again, straight
    // from the stored path.
    ClickOnScreen(*form.BtnLaunchSC);
    EXPECT_EQ(Starts(starts, 2).size(), 2u);
    EXPECT_TRUE(errors.empty());
    form.close();
}

}  // namespace
}  // namespace tolvane::ui
