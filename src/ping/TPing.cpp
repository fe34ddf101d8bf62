/*
 * Implements the window's ping component. Dotted-decimal text completes its lookup inside
 * StartLookup; any other text goes to the resolver. pending_ decides whether a resolver answer
 * still counts, so a cancel or a new start makes older answers change nothing. Echoes go to the
 * echo sender with the stored settings.
 */
#include "ping/TPing.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace tolvane {

std::string DottedDecimal(const std::string& text) {
    in_addr address{};
    // Text with an embedded NUL is rejected, because inet_pton would read only up to it.
    if (text.find('\0') != std::string::npos || ::inet_pton(AF_INET, text.c_str(), &address) != 1) return {};
    char canonical[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, canonical, sizeof canonical);
    return canonical;
}

TPing::TPing(std::unique_ptr<HostResolver> resolver, std::unique_ptr<EchoSender> echo, PingSettings settings)
    : resolver_(std::move(resolver)), echo_(std::move(echo)), settings_(settings) {}

TPing::~TPing() { CancelLookup(); }

void TPing::CancelLookup() {
    if (pending_) resolver_->Cancel();
    pending_ = false;
}

void TPing::StartLookup(const std::string& address) {
    // Cancelling first keeps a previous lookup's late answer from reaching this one's handler.
    CancelLookup();
    lookupResult_.clear();

    const std::string dotted = DottedDecimal(address);
    if (!dotted.empty()) {
        LookupDone(0, dotted);
        return;
    }
    // pending_ is set before Start, so an answer delivered during Start still passes the
    // callback's check.
    pending_ = true;
    const int error = resolver_->Start(address, [this](std::uint16_t e, const std::string& a) {
        if (pending_) LookupDone(e, a);
    });
    if (error != 0) {
        pending_ = false;
        throw PingError(address + ": can't start DNS lookup, error #" + std::to_string(error));
    }
}

void TPing::LookupDone(std::uint16_t error, const std::string& address) {
    pending_ = false;
    // On an error the result is empty, never a previous lookup's address.
    lookupResult_ = error == 0 ? address : std::string();
    if (OnDnsLookupDone) OnDnsLookupDone(error);
}

EchoOutcome TPing::Echo() { return echo_->Echo(address_, settings_); }

std::int32_t TPing::EchoDone(const EchoOutcome& outcome) {
    // With no reply, the last round trip keeps its previous value.
    if (outcome.replies > 0) lastReply_.RoundTrip = outcome.roundTripMs;
    if (OnEchoReply) OnEchoReply(outcome.replies);
    return outcome.replies;
}

}  // namespace tolvane
