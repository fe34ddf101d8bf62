#pragma once
// Sends one ICMP echo request and waits for its first reply.
#include <cstdint>
#include <string>

#include "ping/PingComponent.h"

namespace tolvane {

class EchoSender {
public:
    virtual ~EchoSender() = default;
    // target: an IPv4 address in dotted-decimal form; anything else fails to send.
    virtual EchoOutcome Echo(const std::string& target, const PingSettings& settings) = 0;
    // Empty when echoes can be sent; otherwise the text to show once at start.
    virtual std::string SetupError() const = 0;
};

}  // namespace tolvane
