// Real ICMP echoes: to the host's loopback, and inside namespaces of the test's own where a
// responder of ours answers after chosen delays. Nothing leaves loopback.
#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <string>

#include "CommandsInMemory.h"
#include "EchoResponder.h"
#include "FakePing.h"
#include "FakeView.h"
#include "NetNamespace.h"
#include "ping/IcmpEcho.h"
#include "ping/PingRating.h"
#include "ping/TPing.h"

namespace tolvane {

void PrintTo(IcmpSocketKind kind, std::ostream* os) { *os << (kind == IcmpSocketKind::Datagram ? "Datagram" : "Raw"); }

namespace {

using namespace std::chrono_literals;
using test::EchoResponder;
using test::NetNamespace;

struct WindowPing {
    std::string status;
    std::string setupError;
    bool available = false;
    IcmpSocketKind kind = IcmpSocketKind::Datagram;
    std::chrono::steady_clock::duration took{};
};

// One click on btnPing with slot 2 at `address` highlighted, as the window runs it.
WindowPing PingFromWindow(const std::string& address, IcmpEcho::Choice choice = IcmpEcho::Choice::Any) {
    auto echo = std::make_unique<IcmpEcho>(choice);
    WindowPing result;
    result.available = echo->Available();
    result.kind = echo->Kind();
    test::ResolverLog lookups;
    lookups.refuseWith = 1;  // a dotted address never needs one
    TPing ping(std::make_unique<test::HeldResolver>(lookups), std::move(echo));
    result.setupError = ping.SetupError();

    test::FakeView view;
    test::CommandsInMemory window(view, &ping);
    window.List({{"Battle.net", ""}, {"Target", address}});
    view.highlighted = 1;
    ping.OnDnsLookupDone = [&](std::uint16_t error) { window.commands.PingLookupDone(error); };
    ping.OnEchoReply = [&](std::int32_t replies) { window.commands.ShowEchoReply(replies); };

    const auto start = std::chrono::steady_clock::now();
    window.commands.PingServer();
    result.took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lookups.started, std::vector<std::string>{}) << "a dotted address went to the resolver";
    result.status = view.status;
    return result;
}

// The milliseconds of a rating text ("Ping is good: 301ms"), or -1.
int RatedMilliseconds(const std::string& status) {
    const auto colon = status.rfind(": ");
    if (colon == std::string::npos || status.size() < 2 || status.substr(status.size() - 2) != "ms") return -1;
    return std::stoi(status.substr(colon + 2));
}

// The status reads the rating of a real round trip: one that took at least `least` and no
// longer than the whole click. A busy machine adds to the time; the band is the one of the
// time measured.
void ExpectRatedRoundTrip(const WindowPing& ping, std::chrono::milliseconds least) {
    const int ms = RatedMilliseconds(ping.status);
    EXPECT_GE(ms, least.count()) << ping.status;
    EXPECT_LE(ms, std::chrono::ceil<std::chrono::milliseconds>(ping.took).count()) << ping.status;
    if (ms >= 0) {
        EXPECT_EQ(ping.status, RatePing(ms));
    }
}

TEST(RealEcho, LoopbackAnswersAndRatesExcellent) {
    if (!IcmpEcho().Available()) GTEST_SKIP() << "this system grants no kind of ICMP socket to this user";
    const WindowPing ping = PingFromWindow("127.0.0.1");
    EXPECT_EQ(ping.setupError, "");
    ExpectRatedRoundTrip(ping, 0ms);
}

std::unique_ptr<NetNamespace> MakeNamespace(std::string& whyNot) {
    auto ns = NetNamespace::Make(whyNot);
    if (ns) ns->SetSysctl("ipv4/icmp_echo_ignore_all", "1");
    return ns;
}

// Each kind of socket in a namespace where the kernel itself answers no echo request.
class EchoInNamespace : public ::testing::TestWithParam<IcmpSocketKind> {
protected:
    void SetUp() override {
        std::string whyNot;
        ns = MakeNamespace(whyNot);
        if (!ns) GTEST_SKIP() << "network namespaces cannot be made here: " << whyNot;
        const bool datagram = GetParam() == IcmpSocketKind::Datagram;
        ns->SetSysctl("ipv4/ping_group_range", datagram ? "0 2147483647" : "1 0");
    }

    WindowPing Ping() {
        const auto choice = GetParam() == IcmpSocketKind::Datagram ? IcmpEcho::Choice::DatagramOnly
                                                                   : IcmpEcho::Choice::RawOnly;
        WindowPing result = ns->Run([&] { return PingFromWindow("127.0.0.1", choice); });
        EXPECT_TRUE(result.available && result.kind == GetParam()) << "the socket kind under test was refused";
        return result;
    }

    std::unique_ptr<NetNamespace> ns;
};

TEST_P(EchoInNamespace, NoAnswerTimesOutAfterTheFullWait) {
    const WindowPing ping = Ping();
    EXPECT_EQ(ping.status, "IP is not currently available");
    EXPECT_GE(ping.took, 2500ms);
}

TEST_P(EchoInNamespace, DelayedRepliesAreRatedInTheirBands) {
    const struct {
        std::chrono::milliseconds delay;
        const char* rating;
    } cases[] = {
        {100ms, "Ping is excellant: "},
        {300ms, "Ping is good: "},
        {700ms, "Ping is poor: "},
        {900ms, "Ping is terrible: "},
        {2700ms, "IP is not currently available"},
    };
    for (const auto& c : cases) {
        EchoResponder responder(*ns, {{EchoResponder::Kind::Genuine, c.delay}});
        const WindowPing ping = Ping();
        SCOPED_TRACE(std::to_string(c.delay.count()) + "ms, on an idle machine " + c.rating);
        if (c.delay < 2500ms) ExpectRatedRoundTrip(ping, c.delay);
        else EXPECT_EQ(ping.status, c.rating);
        EXPECT_EQ(responder.RequestsSeen(), 1) << "one click, one request";
    }
}

TEST_P(EchoInNamespace, StrayRepliesAreIgnored) {
    using Kind = EchoResponder::Kind;
    for (Kind stray : {Kind::WrongIdentifier, Kind::WrongSequence, Kind::WrongSource}) {
        EchoResponder responder(*ns, {{stray, 0ms}, {Kind::Genuine, 300ms}});
        const WindowPing ping = Ping();
        SCOPED_TRACE(static_cast<int>(stray));
        ExpectRatedRoundTrip(ping, 300ms);
    }
}

INSTANTIATE_TEST_SUITE_P(SocketKinds, EchoInNamespace, ::testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw),
                         [](const auto& info) { return info.param == IcmpSocketKind::Datagram ? "Datagram" : "Raw"; });

// Which socket the system grants decides the kind; when it grants none the component still
// comes up, reports the setup text once, and every ping reads "not available".
TEST(EchoSocketChoice, FallsBackToRawAndSurvivesRefusalOfBoth) {
    std::string whyNot;
    auto ns = MakeNamespace(whyNot);
    if (!ns) GTEST_SKIP() << "network namespaces cannot be made here: " << whyNot;
    EchoResponder responder(*ns, {{EchoResponder::Kind::Genuine, 0ms}});

    const struct {
        const char* groupRange;
        bool rawAllowed;
        bool available;
        IcmpSocketKind kind;
    } cases[] = {
        {"0 2147483647", true, true, IcmpSocketKind::Datagram},
        {"1 0", true, true, IcmpSocketKind::Raw},
        {"1 0", false, false, IcmpSocketKind::Raw},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.groupRange) + (c.rawAllowed ? ", raw allowed" : ", raw refused"));
        ns->SetSysctl("ipv4/ping_group_range", c.groupRange);
        const WindowPing ping = ns->Run([&] {
            if (!c.rawAllowed) test::DropRawSocketCapabilityOfThisThread();
            return PingFromWindow("127.0.0.1");
        });
        EXPECT_EQ(ping.available, c.available);
        if (c.available) {
            EXPECT_EQ(ping.kind, c.kind);
            EXPECT_EQ(ping.setupError, "");
            ExpectRatedRoundTrip(ping, 0ms);
        } else {
            EXPECT_EQ(ping.setupError, "Unable to get ping handle");
            EXPECT_EQ(ping.status, "IP is not currently available");
        }
    }
}

}  // namespace
}  // namespace tolvane
