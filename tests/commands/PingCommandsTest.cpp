// The ping commands against the real component, with the resolver and the echo stood in
// for so that each step can be held and inspected.
#include <gtest/gtest.h>

#include "CommandsInMemory.h"
#include "FakePing.h"
#include "FakeView.h"
#include "ping/TPing.h"

namespace tolvane {
namespace {

using test::EchoLog;
using test::FakeView;
using test::HeldResolver;
using test::ResolverLog;
using test::ScriptedEcho;

// The status line each test starts from, so a test can tell when a step left the status line
// untouched.
constexpr const char* kBefore = "Current Server  \xB7  Kelmfest -GX-";

class PingCommands : public ::testing::Test {
protected:
    // Row 0 is the Battle.net entry that is refused. Row 1 is a dotted address that skips the
    // resolver. Row 2 is a padded text with two names, which the resolver is handed unchanged.
    PingCommands() : ping(std::make_unique<HeldResolver>(resolver), std::make_unique<ScriptedEcho>(echo)) {
        window.List({{"Battle.net", "useast.battle.net"},
                     {"Kelmfest -GX-", "10.0.0.7"},
                     {"Far away", " far.example  10.1.1.1 "}});
        // Checking row 1 matches kBefore, which names that row as the current server.
        view.rows[1].checked = true;
        view.status = kBefore;
        // As the window binds them.
        ping.OnDnsLookupDone = [this](std::uint16_t error) { window.commands.PingLookupDone(error); };
        ping.OnEchoReply = [this](std::int32_t replies) { window.commands.ShowEchoReply(replies); };
    }

    // A highlighted value of -1 stands for no selection, as the refusal test uses it.
    void Click(int row) {
        view.highlighted = row;
        window.commands.PingServer();
    }
    // at() throws if the view holds no visibility entry for BtnPing, so a missing entry fails
    // loudly rather than reading as hidden.
    bool PingVisible() const { return view.visible.at(Control::BtnPing); }

    FakeView view;
    ResolverLog resolver;
    EchoLog echo;
    TPing ping;
    test::CommandsInMemory window{view, &ping};
};

TEST_F(PingCommands, RefusesBattleNetAndNoSelectionWithoutSendingAnything) {
    const struct {
        int highlighted;
        const char* status;
    } cases[] = {{0, "Can not ping Battle.net"}, {-1, "Select a server first"}};
    for (const auto& c : cases) {
        // Cleared for each case, so each refusal is shown to give exactly one error cue.
        view.cues.clear();
        Click(c.highlighted);
        EXPECT_EQ(view.status, c.status);
        EXPECT_EQ(view.cues, std::vector<Cue>{Cue::Error});
        EXPECT_TRUE(PingVisible());
    }
    EXPECT_TRUE(resolver.started.empty());
    EXPECT_TRUE(echo.targets.empty());
}

TEST_F(PingCommands, DottedAddressCompletesInsideTheClick) {
    // Each outcome pairs a reply count with a round trip in milliseconds: {1, 450} later reads
    // "Ping is fair: 450ms".
    echo.outcomes = {{1, 0}};
    Click(1);
    EXPECT_TRUE(resolver.started.empty()) << "no name service is asked for a dotted address";
    ASSERT_EQ(echo.targets, std::vector<std::string>{"10.0.0.7"});
    EXPECT_EQ(echo.settings[0].Size, 32);
    EXPECT_EQ(echo.settings[0].Timeout, 2500);
    EXPECT_EQ(echo.settings[0].TTL, 64);
    EXPECT_EQ(view.status, "Ping is excellant: 0ms");
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
    EXPECT_TRUE(PingVisible());
}

// The resolver step is held, so the button stays hidden until pending() delivers an error code and
// an address through OnDnsLookupDone.
TEST_F(PingCommands, HostNameIsPassedWholeAndCompletesLater) {
    echo.outcomes = {{1, 450}};
    Click(2);
    EXPECT_EQ(resolver.started, std::vector<std::string>{" far.example  10.1.1.1 "});
    EXPECT_FALSE(PingVisible());
    EXPECT_EQ(view.status, kBefore) << "starting a ping leaves the status line alone";
    EXPECT_TRUE(echo.targets.empty());

    resolver.pending(0, "192.0.2.9");
    EXPECT_TRUE(PingVisible());
    EXPECT_EQ(ping.LookupResult(), "192.0.2.9");
    EXPECT_EQ(echo.targets, std::vector<std::string>{"192.0.2.9"});
    EXPECT_EQ(view.status, "Ping is fair: 450ms");
    EXPECT_EQ(view.cues, std::vector<Cue>{Cue::ButtonClick});
}

TEST_F(PingCommands, FailedLookupOrNoReplyReadsNotAvailable) {
    Click(2);
    // A nonzero error code means the lookup failed, so no echo is sent and the lookup result stays
    // empty.
    resolver.pending(11001, "");
    EXPECT_TRUE(PingVisible());
    EXPECT_EQ(ping.LookupResult(), "");
    EXPECT_TRUE(echo.targets.empty());
    EXPECT_EQ(view.status, "IP is not currently available");

    view.status = kBefore;
    // The echo is still sent, but with no outcome left it gets no reply and reads the same as a
    // failed lookup.
    Click(1);  // no outcome scripted: nothing came back in time
    EXPECT_EQ(echo.targets.size(), 1u);
    EXPECT_EQ(view.status, "IP is not currently available");
    EXPECT_EQ(view.cues, (std::vector<Cue>{Cue::ButtonClick, Cue::ButtonClick}));
}

TEST_F(PingCommands, TwoPingsInARowShareNothing) {
    // Outcomes are used one per echo, so the second ping finds none; its status shows that nothing
    // carries over from the first ping.
    echo.outcomes = {{1, 150}};  // the second echo gets no reply
    for (int i = 0; i < 2; ++i) {
        Click(2);
        resolver.pending(0, i == 0 ? "192.0.2.1" : "192.0.2.2");
        EXPECT_EQ(view.status, i == 0 ? "Ping is excellant: 150ms" : "IP is not currently available");
    }
    EXPECT_EQ(resolver.started.size(), 2u);
    EXPECT_EQ(echo.targets, (std::vector<std::string>{"192.0.2.1", "192.0.2.2"}));
}

TEST_F(PingCommands, ClosingTheWindowDuringALookupDropsItsAnswer) {
    Click(2);
    // After the cancel, a late answer must send no echo, leave the status alone and leave the
    // lookup result empty.
    ping.CancelLookup();  // what the window does when it closes
    EXPECT_EQ(resolver.cancels, 1);
    resolver.pending(0, "192.0.2.9");  // an answer that was already on its way
    EXPECT_TRUE(echo.targets.empty());
    EXPECT_EQ(view.status, kBefore);
    EXPECT_EQ(ping.LookupResult(), "");
}

TEST_F(PingCommands, ComponentGoingAwayCancelsItsLookup) {
    // Both logs live outside the inner scope so the cancel count can still be read after doomed is
    // destroyed.
    ResolverLog log;
    EchoLog unused;
    {
        TPing doomed(std::make_unique<HeldResolver>(log), std::make_unique<ScriptedEcho>(unused));
        doomed.StartLookup("far.example");
    }
    EXPECT_EQ(log.cancels, 1);
}

TEST_F(PingCommands, LookupThatCannotStartIsReportedAndBringsPingBack) {
    // A refused start makes Click throw a PingError that carries the whole untrimmed text and the
    // error code. Even so, the button is shown again and the status is unchanged.
    resolver.refuseWith = 10055;
    try {
        Click(2);
        FAIL() << "the error must reach the top-level handler";
    } catch (const PingError& e) {
        EXPECT_STREQ(e.what(), " far.example  10.1.1.1 : can't start DNS lookup, error #10055");
    }
    EXPECT_TRUE(PingVisible());
    EXPECT_EQ(view.status, kBefore);
}

// Only four decimal parts, each 0 to 255, with nothing around them give the address back. Any
// other text gives an empty string, which sends the text to the resolver.
TEST(DottedDecimal, OnlyFourDecimalPartsSkipTheResolver) {
    const struct {
        const char* text;
        const char* dotted;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"255.255.255.255", "255.255.255.255"},
        {"1.2.3", ""},
        {"1.2.3.256", ""},
        {" 1.2.3.4", ""},
        {"1.2.3.4 5.6.7.8", ""},
        {"0x7f.0.0.1", ""},
        {"kelmfest.example", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DottedDecimal(c.text), c.dotted) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tolvane
