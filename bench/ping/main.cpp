// Compares the round trip our echo reports with the one iputils' `ping -c 1` reports, in the
// same run, against the same responder answering after a fixed delay inside a namespace of our
// own (loopback only). Passes when every round differs by at most 2 ms. The default delay stays
// under 100 ms, where ping still prints fractions of a millisecond.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

#include "EchoResponder.h"
#include "NetNamespace.h"
#include "ping/IcmpEcho.h"

extern char** environ;

namespace {

constexpr double kAllowedDifferenceMs = 2.0;

// The "time=" of `ping -n -c 1 -W 3 127.0.0.1`, run from the calling thread's namespace.
std::optional<double> ReferenceRoundTrip() {
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const char* argv[] = {"ping", "-n", "-c", "1", "-W", "3", "127.0.0.1", nullptr};
    pid_t child = -1;
    const int spawned = ::posix_spawnp(&child, "ping", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got; spawned == 0 && (got = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, got);
    ::close(out[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto at = text.find("time=");
    if (at == std::string::npos) return std::nullopt;
    return std::strtod(text.c_str() + at + 5, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace std::chrono;
    const int delayMs = argc > 1 ? std::atoi(argv[1]) : 50;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;

    std::string whyNot;
    auto ns = tolvane::test::NetNamespace::Make(whyNot);
    if (!ns) {
        std::cerr << "bench_ping: cannot make a network namespace here: " << whyNot << '\n';
        return 77;
    }
    ns->SetSysctl("ipv4/icmp_echo_ignore_all", "1");
    tolvane::test::EchoResponder responder(*ns, {{tolvane::test::EchoResponder::Kind::Genuine, milliseconds(delayMs)}});

    std::cout << "responder delay " << delayMs << " ms, " << rounds << " rounds\n"
              << "round  ours(ms)  ping -c 1(ms)  difference(ms)  ratio\n";
    double worst = 0, sumOurs = 0, sumReference = 0;
    bool failed = false;
    for (int round = 1; round <= rounds; ++round) {
        const tolvane::EchoOutcome ours =
            ns->Run([] { return tolvane::IcmpEcho().Echo("127.0.0.1", tolvane::kPingSettings); });
        const std::optional<double> reference = ns->Run(ReferenceRoundTrip);
        if (ours.replies == 0 || !reference) {
            std::cout << round << "  " << (ours.replies ? std::to_string(ours.roundTripMs) : "no reply") << "  "
                      << (reference ? std::to_string(*reference) : "no reply") << '\n';
            failed = true;
            continue;
        }
        const double difference = ours.roundTripMs - *reference;
        worst = std::max(worst, std::fabs(difference));
        sumOurs += ours.roundTripMs;
        sumReference += *reference;
        std::printf("%5d  %8d  %13.3f  %14.3f  %5.3f\n", round, ours.roundTripMs, *reference, difference,
                    ours.roundTripMs / *reference);
    }
    if (sumReference > 0) std::printf("mean ratio ours / ping -c 1: %.4f\n", sumOurs / sumReference);
    std::printf("largest difference: %.3f ms (allowed %.1f ms)\n", worst, kAllowedDifferenceMs);
    failed = failed || worst > kAllowedDifferenceMs;
    std::cout << (failed ? "FAIL" : "PASS") << '\n';
    return failed ? 1 : 0;
}
