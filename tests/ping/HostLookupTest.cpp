// The window's ping component with real host-name lookups answered on the event loop.
#include <QCoreApplication>
#include <QEventLoop>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "CommandsInMemory.h"
#include "FakeView.h"
#include "HostLookupSupport.h"
#include "ping/qt/QtHostResolver.h"

namespace tolvane {
namespace {

constexpr const char* kBefore = "Current Server  \xB7  Battle.net";

// A main window's worth of ping: its record, its view and its component, bound as the window
// binds them.
struct Window {
    explicit Window(const std::string& address) : ping(MakeWindowPing()) {
        window.List({{"Battle.net", ""}, {"Target", address}});
        view.highlighted = 1;
        view.status = kBefore;
        ping->OnDnsLookupDone = [this](std::uint16_t error) {
            ++lookupsDone;
            doneOnThread = std::this_thread::get_id();
            window.commands.PingLookupDone(error);
        };
        ping->OnEchoReply = [this](std::int32_t replies) { window.commands.ShowEchoReply(replies); };
    }
    void Click() { window.commands.PingServer(); }
    bool PingVisible() const { return view.visible.at(Control::BtnPing); }

    test::FakeView view;
    std::unique_ptr<TPing> ping;
    test::CommandsInMemory window{view, ping.get()};
    int lookupsDone = 0;
    std::thread::id doneOnThread;
};

// Runs the event loop until `done` holds; gives up after a minute so that a lost answer
// fails the test instead of hanging it.
bool RunEventsUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done() && std::chrono::steady_clock::now() < giveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    return done();
}

TEST(HostLookup, HostNameResolvesLaterOnTheWindowThread) {
    Window window("localhost");
    window.Click();
    EXPECT_FALSE(window.PingVisible());
    EXPECT_TRUE(window.ping->LookupPending());
    EXPECT_EQ(window.lookupsDone, 0) << "a host name never completes inside the click";
    EXPECT_EQ(window.view.status, kBefore);

    ASSERT_TRUE(RunEventsUntil([&] { return window.lookupsDone > 0; }));
    EXPECT_EQ(window.doneOnThread, std::this_thread::get_id());
    EXPECT_TRUE(window.PingVisible());
    EXPECT_EQ(window.ping->LookupResult(), "127.0.0.1");
    if (window.ping->SetupError().empty()) {
        // Rated, in whatever band a busy machine's round trip falls.
        EXPECT_EQ(window.view.status.rfind("Ping is ", 0), 0u) << window.view.status;
        EXPECT_TRUE(window.view.status.ends_with("ms")) << window.view.status;
    }
}

TEST(HostLookup, UnresolvedNamesReadNotAvailable) {
    std::vector<std::string> names{""};
    // Inside the test's own namespace a query to a name server cannot get out.
    if (test::g_insideOwnNamespace) names.push_back("no-such-host.invalid");
    for (const std::string& name : names) {
        Window window(name);
        window.Click();
        ASSERT_TRUE(RunEventsUntil([&] { return window.lookupsDone > 0; })) << name;
        EXPECT_TRUE(window.PingVisible());
        EXPECT_EQ(window.ping->LookupResult(), "");
        EXPECT_EQ(window.view.status, "IP is not currently available") << '"' << name << '"';
    }
}

TEST(HostLookup, ClosingTheWindowDuringALookupShowsNothing) {
    Window closed("localhost"), destroyed("localhost"), other("localhost");
    closed.Click();
    destroyed.Click();
    closed.ping->CancelLookup();
    destroyed.ping.reset();

    other.Click();
    ASSERT_TRUE(RunEventsUntil([&] { return other.lookupsDone > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(closed.lookupsDone, 0);
    EXPECT_EQ(destroyed.lookupsDone, 0);
    EXPECT_EQ(closed.view.status, kBefore);
    EXPECT_EQ(destroyed.view.status, kBefore);
}

TEST(HostLookup, LookupThatCannotStartIsReportedAndBringsPingBack) {
    // A thread without an event loop cannot take a lookup's answer.
    std::string error;
    bool pingVisible = false;
    std::thread([&] {
        Window window("localhost");
        try {
            window.Click();
        } catch (const PingError& e) {
            error = e.what();
        }
        pingVisible = window.PingVisible();
    }).join();
    EXPECT_EQ(error, "localhost: can't start DNS lookup, error #2");
    EXPECT_TRUE(pingVisible);
}

}  // namespace
}  // namespace tolvane
