/*
 * Sends one ICMP echo request per call over a fresh socket and waits until a deadline for its
 * matching reply. OpenSocket tries the unprivileged datagram kind, then the raw kind, as choice_
 * allows, and records which one opened in kind_. Echo then uses kind_ to set the raw filter, pick
 * the identifier and strip the IP header from replies. The constructor opens a probe socket only
 * so that available_ is set for SetupError. sequence_ grows with each call, so a late reply to an
 * earlier echo never matches.
 */
#include "ping/IcmpEcho.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace tolvane {
namespace {

using Clock = std::chrono::steady_clock;

// Type, code, checksum, identifier and sequence, in that order.
constexpr std::size_t kHeaderSize = 8;
// With the 8-byte header and a 20-byte IP header this makes 65528 bytes, under the 65535-byte IPv4
// limit.
constexpr int kMaxDataSize = 65500;

// Owns one descriptor and closes it once; a negative descriptor holds nothing.
class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// One's-complement sum of big-endian 16-bit words, with an odd last byte taken as a high byte,
// e.g. words 0x0800 and 0x0001 sum to 0x0801 and give 0xF7FE.
std::uint16_t Checksum(const std::vector<unsigned char>& bytes) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
    if (bytes.size() % 2) sum += bytes.back() << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void PutBigEndian16(unsigned char* at, std::uint16_t value) {
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value & 0xFF);
}

std::uint16_t BigEndian16(const unsigned char* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

// Seeded once, on the first call.
std::uint16_t RandomIdentifier() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint16_t>(std::uniform_int_distribution<int>(0, 0xFFFF)(generator));
}

// The checksum bytes are still zero from the vector's initialization when Checksum runs, as the
// sum requires. The data repeats A to Z, so data byte 26 is 'A' again; a size of 0 gives an 8-byte
// packet.
std::vector<unsigned char> EchoRequest(std::uint16_t identifier, std::uint16_t sequence, int dataSize) {
    std::vector<unsigned char> packet(kHeaderSize + static_cast<std::size_t>(dataSize));
    packet[0] = ICMP_ECHO;
    packet[1] = 0;
    PutBigEndian16(&packet[4], identifier);
    PutBigEndian16(&packet[6], sequence);
    for (std::size_t i = kHeaderSize; i < packet.size(); ++i)
        packet[i] = static_cast<unsigned char>('A' + (i - kHeaderSize) % 26);
    PutBigEndian16(&packet[2], Checksum(packet));
    return packet;
}

// The ICMP message inside what the socket delivered: raw sockets deliver the IP header too.
const unsigned char* IcmpMessage(const unsigned char* data, std::size_t& length, IcmpSocketKind kind) {
    if (kind == IcmpSocketKind::Datagram) return data;
    // The IPv4 header length is the low nibble counted in 4-byte words, e.g. 0x45 gives 20 bytes.
    // length is cut to the ICMP part.
    if (length < 20 || (data[0] >> 4) != 4) return nullptr;
    const std::size_t ipHeader = static_cast<std::size_t>(data[0] & 0x0F) * 4;
    if (ipHeader < 20 || ipHeader > length) return nullptr;
    length -= ipHeader;
    return data + ipHeader;
}

// Splits the gap for ppoll, e.g. 1,500,000,000 ns becomes 1 s and 500,000,000 ns; the loop calls
// it only while now is before deadline, so the gap is never negative.
timespec Remaining(Clock::time_point now, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count();
    return timespec{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
}

}  // namespace

// The probe closes at the end of this statement, leaving only available_ and kind_ set.
IcmpEcho::IcmpEcho(Choice choice) : choice_(choice) { Socket probe(OpenSocket()); }

std::string IcmpEcho::SetupError() const { return available_ ? std::string() : kPingSetupErrorText; }

// Clears available_ first, so a later call that opens nothing turns SetupError on.
int IcmpEcho::OpenSocket() {
    available_ = false;
    if (choice_ != Choice::RawOnly) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            available_ = true;
            kind_ = IcmpSocketKind::Datagram;
            return fd;
        }
    }
    if (choice_ != Choice::DatagramOnly) {
        const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) {
            available_ = true;
            kind_ = IcmpSocketKind::Raw;
            return fd;
        }
    }
    return -1;
}

EchoOutcome IcmpEcho::Echo(const std::string& target, const PingSettings& settings) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Every failure returns a value-initialized EchoOutcome.
    if (::inet_pton(AF_INET, target.c_str(), &to.sin_addr) != 1) return {};

    Socket socket(OpenSocket());
    if (socket.fd() < 0) return {};
    const int ttl = settings.TTL;
    if (::setsockopt(socket.fd(), IPPROTO_IP, IP_TTL, &ttl, sizeof ttl) != 0) return {};
    if (kind_ == IcmpSocketKind::Raw) {
        // Each set bit drops that ICMP type, so only echo replies pass; if this fails, the checks
        // below still reject other messages.
        icmp_filter onlyReplies{~(1U << ICMP_ECHOREPLY)};
        ::setsockopt(socket.fd(), SOL_RAW, ICMP_FILTER, &onlyReplies, sizeof onlyReplies);
    }

    // A datagram socket stamps its own identifier (its local port) on the request.
    std::uint16_t identifier = kind_ == IcmpSocketKind::Raw ? RandomIdentifier() : 0;
    const std::uint16_t sequence = ++sequence_;
    const auto request = EchoRequest(identifier, sequence, std::clamp(settings.Size, 0, kMaxDataSize));

    const Clock::time_point sent = Clock::now();
    // A negative timeout counts as zero: the request is still sent, but the loop never runs.
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(settings.Timeout, 0));
    if (::sendto(socket.fd(), request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) !=
        static_cast<ssize_t>(request.size()))
        return {};
    // The kernel binds the datagram socket on sendto, so its port, which is the identifier, can
    // only be read afterwards.
    if (kind_ == IcmpSocketKind::Datagram) {
        sockaddr_in local{};
        socklen_t localSize = sizeof local;
        if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&local), &localSize) != 0) return {};
        identifier = ntohs(local.sin_port);
    }

    std::vector<unsigned char> buffer(65536);
    for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
        pollfd waiting{socket.fd(), POLLIN, 0};
        const timespec left = Remaining(now, deadline);
        const int ready = ::ppoll(&waiting, 1, &left, nullptr);
        if (ready < 0 && errno != EINTR) return {};
        // A timeout or EINTR loops back to check the clock against the deadline.
        if (ready <= 0) continue;

        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // MSG_DONTWAIT keeps a wake with nothing to read from blocking past the deadline.
        const ssize_t got = ::recvfrom(socket.fd(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Stamped before the checks, so parsing does not count toward the round trip.
        const Clock::time_point received = Clock::now();
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return {};
        }
        std::size_t length = static_cast<std::size_t>(got);
        const unsigned char* message = IcmpMessage(buffer.data(), length, kind_);
        // Replies to other pings, to earlier sequences or from other hosts are passed over, and
        // the wait goes on.
        if (!message || length < kHeaderSize) continue;
        if (message[0] != ICMP_ECHOREPLY || message[1] != 0) continue;
        if (BigEndian16(message + 4) != identifier || BigEndian16(message + 6) != sequence) continue;
        if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;

        // Truncated to whole milliseconds.
        const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(received - sent);
        return {1, static_cast<std::int32_t>(roundTrip.count())};
    }
    return {};
}

}  // namespace tolvane
