// One command at a time, in the real window on the X display, whatever the command waits for:
// a search of a drive whose folders answer slowly, Wine writing the registry while the prefix's
// wineserver runs, an echo waiting for its reply. While it waits, a real click and a
// real key press (xdotool's XTEST events) do nothing, the window repaints, and a name lookup's
// answer that comes in is handled only once the command has ended. The echo here waits until
// the test lets it time out; the real echo's wait, in a namespace of the test's own, follows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FakePing.h"
#include "NetNamespace.h"
#include "PaintCounter.h"
#include "ScopedVariable.h"
#include "TempPrefix.h"
#include "TestShare.h"
#include "WindowControls.h"
#include "Wine.h"
#include "ping/IcmpEcho.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"

namespace fs = std::filesystem;
using namespace tolvane::test;

namespace tolvane::ui {
namespace {

constexpr const char* kLateHost = "late.example";
constexpr const char* kLateAddress = "192.0.2.77";

// A namespace of the test's own where the kernel answers no echo request and every user may
// open an ICMP datagram socket; null, with the reason, where none can be made.
std::unique_ptr<NetNamespace> SilentNamespace(std::string& whyNot) {
    std::unique_ptr<NetNamespace> ns = NetNamespace::Make(whyNot);
    if (!ns) return ns;
    ns->SetSysctl("ipv4/icmp_echo_ignore_all", "1");
    ns->SetSysctl("ipv4/ping_group_range", "0 2147483647");
    return ns;
}

// Each echo's target, noted before the echo goes out; the echo itself is the real one, sent
// from a thread inside the test's own network namespace, where the kernel answers none.
class SilentNamespaceEcho : public EchoSender {
public:
    SilentNamespaceEcho(const NetNamespace& ns, std::vector<std::string>& targets, std::mutex& mutex)
        : ns_(ns), targets_(targets), mutex_(mutex) {}
    EchoOutcome Echo(const std::string& target, const PingSettings& settings) override {
        {
            std::lock_guard lock(mutex_);
            targets_.push_back(target);
        }
        return ns_.Run([&] { return echo_.Echo(target, settings); });
    }
    std::string SetupError() const override { return {}; }

private:
    const NetNamespace& ns_;
    IcmpEcho echo_;
    std::vector<std::string>& targets_;
    std::mutex& mutex_;
};

// Notes each echo's target; the first waits for its reply until the test lets it time out
// (the real echo's wait is shown by EchoWait below), the others time out at once.
class HeldEcho : public EchoSender {
public:
    HeldEcho(std::vector<std::string>& targets, std::mutex& mutex) : targets_(targets), mutex_(mutex) {}
    EchoOutcome Echo(const std::string& target, const PingSettings&) override {
        std::unique_lock lock(mutex_);
        targets_.push_back(target);
        if (targets_.size() == 1) timedOut_.wait(lock, [this] { return released_; });
        return {};
    }
    std::string SetupError() const override { return {}; }
    void TimeOut() {
        std::lock_guard lock(mutex_);
        released_ = true;
        timedOut_.notify_all();
    }

private:
    std::vector<std::string>& targets_;
    std::mutex& mutex_;
    std::condition_variable timedOut_;
    bool released_ = false;
};

// Notes each echo's target and answers at once, as from a near server.
class QuickEcho : public EchoSender {
public:
    QuickEcho(std::vector<std::string>& targets, std::mutex& mutex) : targets_(targets), mutex_(mutex) {}
    EchoOutcome Echo(const std::string& target, const PingSettings&) override {
        std::lock_guard lock(mutex_);
        targets_.push_back(target);
        return {1, 5};
    }
    std::string SetupError() const override { return {}; }

private:
    std::vector<std::string>& targets_;
    std::mutex& mutex_;
};

// Whether the player's press of a mouse button and of a key reached the application.
class InputSeen : public QObject {
public:
    bool click = false, key = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) click = true;
        if (event->type() == QEvent::KeyPress) key = true;
        return false;
    }
};

enum class WaitKind { Search, WineWrite, Echo };

struct WaitCase {
    const char* name;
    WaitKind kind;
};
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class CommandWait : public ::testing::TestWithParam<WaitCase> {
protected:
    void SetUp() override {
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    }

    // The window over the prefix, with a name lookup the test answers and the given echo.
    void Open(const fs::path& prefix, std::unique_ptr<EchoSender> echo) {
        TMainFormServices services;
        services.reportError = [this](const std::string& text) { errors.push_back(text); };
        services.ping = std::make_unique<TPing>(std::make_unique<HeldResolver>(lookups), std::move(echo));
        ping = services.ping.get();
        form = std::make_unique<TMainForm>(platform::Prefix(prefix), std::move(services));
        form->SetHelpForm(&help);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    std::size_t Echoes() {
        std::lock_guard lock(mutex);
        return echoTargets.size();
    }

    // What the test does the first time the window begins to wait: a real click on « Add » and
    // a real F1, seen arriving; a repaint asked for and seen; a lookup's answer delivered.
    void DuringTheWait() {
        QLabel* status = Find<QLabel>(*form, "LblStatus");
        status->installEventFilter(&painted);
        // Installed after the runner's own filter, so asked first: it sees the input come in.
        QCoreApplication::instance()->installEventFilter(&seen);
        THyperLabel* add = Find<THyperLabel>(*form, "BtnAdd");
        const QPoint at = add->mapToGlobal(add->rect().center());
        const QStringList args{QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                               QStringLiteral("click"),     QStringLiteral("1"),     QStringLiteral("key"),
                               QStringLiteral("F1")};
        EXPECT_EQ(QProcess::execute(QStringLiteral(TOLVANE_XDOTOOL), args), 0);
        // The wait goes on until this returns, however short the work is.
        waitInput = QTest::qWaitFor([&] { return seen.click && seen.key; }, 20000);
        QCoreApplication::instance()->removeEventFilter(&seen);

        painted.paints = 0;
        status->update();
        waitPainted = QTest::qWaitFor([&] { return painted.paints > 0; }, 20000);

        // A lookup underway, answered now: its handler must wait for the running command.
        ping->StartLookup(kLateHost);
        const std::size_t echoesBefore = Echoes();
        lookups.pending(0, kLateAddress);
        lookupRanInside = Echoes() != echoesBefore;
        busyDuring = form->Runner().Busy();
    }

    ResolverLog lookups;
    std::vector<std::string> echoTargets;
    std::mutex mutex;
    TPing* ping = nullptr;
    HeldEcho* heldEcho = nullptr;
    QWidget help;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;

    PaintCounter painted;
    InputSeen seen;
    bool waited = false, waitInput = false, waitPainted = false, lookupRanInside = true, busyDuring = false;
};

TEST_P(CommandWait, TakesNoInputPaintsAndHoldsALookupAnswerUntilTheCommandEnds) {
    const WaitKind kind = GetParam().kind;
    std::optional<TempPrefix> plain;
    std::optional<WinePrefix> wine;
    std::optional<TestShare> slow;
    std::optional<RunningWindowsProgram> game;
    fs::path starts;
    std::optional<ScopedVariable> path, noWine;

    switch (kind) {
    case WaitKind::Search: {
        const std::string unavailable = TestShare::Unavailable();
        if (!unavailable.empty()) GTEST_SKIP() << unavailable;
        // Drive d: lists each of its folders slowly; drive e: holds the game, which the Wine
        // first in PATH here notes at each start. The stored path names no file, so Play
        // Starcraft searches.
        plain.emplace();
        const fs::path slowDrive = plain->addDrive('d');
        const fs::path gameDrive = plain->addDrive('e');
        slow.emplace(slowDrive, TestShare::Options{300, {"readme.txt"}, "tolvane-test", "slowdisk"});
        ASSERT_TRUE(slow->mounted());
        const fs::path bin = MakeTempDir("wine");
        starts = bin / "starts";
        WriteFile(bin / "wine",
                  "#!/bin/sh\n[ \"$1\" = --version ] && exit 0\necho \"started $1\" >> '" + starts.string() + "'\n");
        fs::permissions(bin / "wine", fs::perms::owner_all);
        path.emplace("PATH", bin.string() + ":" + std::getenv("PATH"));
        noWine.emplace("WINE", std::nullopt);
        WriteFile(gameDrive / "Starcraft.exe", "MZ");
        Open(plain->root(), std::make_unique<QuickEcho>(echoTargets, mutex));
        break;
    }
    case WaitKind::WineWrite: {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
        wine.emplace();
        // While a Windows program runs, the wineserver holds the registry: the choice goes
        // through Wine's reg.
        game.emplace(wine->root());
        ASSERT_TRUE(game->running());
        Open(wine->root(), std::make_unique<QuickEcho>(echoTargets, mutex));
        break;
    }
    case WaitKind::Echo: {
        plain.emplace();
        auto echo = std::make_unique<HeldEcho>(echoTargets, mutex);
        heldEcho = echo.get();
        Open(plain->root(), std::move(echo));
        break;
    }
    }

    QObject::connect(&form->Runner(), &CommandRunner::WaitingChanged, form.get(), [this](bool waiting) {
        if (!waiting || waited) return;
        waited = true;
        DuringTheWait();
        if (heldEcho) heldEcho->TimeOut();
    });

    TCheckListBox* list = Find<TCheckListBox>(*form, "ServerList");
    switch (kind) {
    case WaitKind::Search: QTest::mouseClick(Find<THyperLabel>(*form, "BtnLaunchSC"), Qt::LeftButton); break;
    case WaitKind::WineWrite:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CheckBoxRect(2).center());
        break;
    case WaitKind::Echo:
        form->Store().record().ServerIP[1].assign("192.0.2.45");
        list->setCurrentRow(1);
        QTest::mouseClick(Find<THyperLabel>(*form, "btnPing"), Qt::LeftButton);
        break;
    }
    // The late lookup's echo, and in the echo's case the first one too.
    const std::size_t echoesAfter = kind == WaitKind::Echo ? 2 : 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Echoes() >= echoesAfter && !form->Runner().Busy(); }, 60000));

    ASSERT_TRUE(waited) << "the command never waited";
    EXPECT_TRUE(waitInput) << "the click and the key press never reached the application";
    EXPECT_TRUE(waitPainted) << "the window did not repaint while it waited";
    EXPECT_TRUE(busyDuring);
    EXPECT_FALSE(lookupRanInside) << "the lookup's answer was handled inside the running command";

    // The click on « Add » and F1 did nothing, then or afterwards.
    QTest::qWait(0);
    EXPECT_TRUE(Find<QFrame>(*form, "AddPanel")->isHidden());
    EXPECT_FALSE(help.isVisible());
    // The answer was handled afterwards: « Ping » back, and one echo to the answered address.
    EXPECT_FALSE(Find<THyperLabel>(*form, "btnPing")->isHidden());
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(echoTargets.back(), kLateAddress);
        EXPECT_EQ(std::count(echoTargets.begin(), echoTargets.end(), kLateAddress), 1);
    }
    // What the command itself did.
    switch (kind) {
    case WaitKind::Search:
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(starts); }, 20000));
        EXPECT_EQ(SplitLines(ReadFile(starts)), std::vector<std::string>{"started E:\\Starcraft.exe"});
        break;
    case WaitKind::WineWrite: EXPECT_TRUE(list->IsChecked(2)); break;
    case WaitKind::Echo: break;
    }
    EXPECT_TRUE(errors.empty());
    form->close();
}

INSTANTIATE_TEST_SUITE_P(Waits, CommandWait,
                         ::testing::Values(WaitCase{"SlowSearch", WaitKind::Search},
                                           WaitCase{"WineRegistryWrite", WaitKind::WineWrite},
                                           WaitCase{"EchoWaitingForItsReply", WaitKind::Echo}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ping to an address that never answers, inside a namespace of the test's own: the window
// keeps painting through the whole wait of the echo, then says the server is not available.
TEST(EchoWait, WindowPaintsThroughTheEchoThenSaysTheServerIsNotAvailable) {
#ifdef TOLVANE_LEAK_CHECKED
    // The sanitizer build: once a thread of this process (with the window's and the X client's
    // threads beside it) has entered another network namespace, LeakSanitizer's check at exit
    // breaks down now and then ("Tracer caught signal 11"), though the test passed. The window
    // side of the echo's wait is checked there by the CommandWait table.
    GTEST_SKIP() << "LeakSanitizer's check at exit breaks down after a thread entered a network namespace";
#endif
    std::string whyNot;
    std::unique_ptr<NetNamespace> ns = SilentNamespace(whyNot);
    if (!ns) GTEST_SKIP() << "network namespaces cannot be made here: " << whyNot;

    TempPrefix prefix;
    ResolverLog lookups;
    std::vector<std::string> targets;
    std::mutex mutex;
    TMainFormServices services;
    std::vector<std::string> errors;
    services.reportError = [&errors](const std::string& text) { errors.push_back(text); };
    services.ping = std::make_unique<TPing>(std::make_unique<HeldResolver>(lookups),
                                            std::make_unique<SilentNamespaceEcho>(*ns, targets, mutex));
    TMainForm form(platform::Prefix(prefix.root()), std::move(services));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.Store().record().ServerIP[1].assign("127.0.0.1");

    QLabel* status = Find<QLabel>(form, "LblStatus");
    PaintCounter painted;
    status->installEventFilter(&painted);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, status, [status] { status->update(); });
    ticker.start(20);
    // Paints counted from the moment the echo goes aside to the moment it is back.
    int paintsBefore = -1, paintsDuring = -1;
    std::chrono::steady_clock::time_point began, ended;
    QObject::connect(&form.Runner(), &CommandRunner::WaitingChanged, &form, [&](bool waiting) {
        if (waiting) {
            paintsBefore = painted.paints;
            began = std::chrono::steady_clock::now();
        } else {
            paintsDuring = painted.paints - paintsBefore;
            ended = std::chrono::steady_clock::now();
        }
    });

    Find<TCheckListBox>(form, "ServerList")->setCurrentRow(1);
    QTest::mouseClick(Find<THyperLabel>(form, "btnPing"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return paintsDuring >= 0 && !form.Runner().Busy(); }, 60000));
    ticker.stop();

    // The echo waits its full 2.5 s; a repaint at least every 100 ms on average is 25 of them.
    const auto waitedMs = std::chrono::duration_cast<std::chrono::milliseconds>(ended - began).count();
    RecordProperty("echo_wait_ms", static_cast<int>(waitedMs));
    RecordProperty("paints_during_echo", paintsDuring);
    EXPECT_GE(paintsDuring, 25) << "over " << waitedMs << " ms";
    EXPECT_EQ(form.Status(), "IP is not currently available");
    EXPECT_EQ(targets, std::vector<std::string>{"127.0.0.1"});
    EXPECT_TRUE(errors.empty());
    form.close();
}

}  // namespace
}  // namespace tolvane::ui
