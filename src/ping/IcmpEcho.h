#pragma once
// ICMP echo over a real socket: the unprivileged ICMP datagram socket where the system allows
// it (net.ipv4.ping_group_range), a raw ICMP socket otherwise (root or CAP_NET_RAW).
// Sockets belong to the network namespace of the thread that sends.
#include <cstdint>
#include <string>

#include "ping/EchoSender.h"

namespace tolvane {

enum class IcmpSocketKind { Datagram, Raw };

class IcmpEcho : public EchoSender {
public:
    enum class Choice { Any, DatagramOnly, RawOnly };

    // Finds out which kind of socket the system grants, without sending anything.
    explicit IcmpEcho(Choice choice = Choice::Any);

    // Sends one request (settings.Size data bytes, time-to-live settings.TTL) and waits at most
    // settings.Timeout ms for a reply with our identifier and sequence number from the target.
    // Round trips are measured on the monotonic clock and truncated to whole milliseconds.
    EchoOutcome Echo(const std::string& target, const PingSettings& settings) override;
    std::string SetupError() const override;

    // Whether the last probe or echo could open a socket, and of which kind.
    bool Available() const { return available_; }
    IcmpSocketKind Kind() const { return kind_; }

private:
    // A socket of the first kind the system grants, or -1.
    int OpenSocket();

    Choice choice_;
    bool available_ = false;
    IcmpSocketKind kind_ = IcmpSocketKind::Datagram;
    std::uint16_t sequence_ = 0;
};

}  // namespace tolvane
