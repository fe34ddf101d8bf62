/*
 * Answers ICMP echo requests for tests. The constructor sorts the replies by delay, makes two raw
 * ICMP sockets inside the namespace and starts a thread running Serve. For each echo request,
 * Serve sends every configured reply at its delay after arrival, changed as its Kind says. The
 * destructor writes a byte to the stop pipe, which wakes Serve from poll or from a delay wait,
 * then joins the thread and closes the descriptors.
 */
#include "EchoResponder.h"

#include <arpa/inet.h>
#include <linux/icmp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace tolvane::test {
namespace {

using Clock = std::chrono::steady_clock;

// With bindTo, the raw socket's packets leave from that address, which is how WrongSource replies
// come from 127.0.0.2. Any failure throws with errno.
int RawIcmpSocket(const char* bindTo) {
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "responder socket");
    if (bindTo) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, bindTo, &local.sin_addr);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::system_error(errno, std::generic_category(), "responder bind");
    }
    return fd;
}

// Ones'-complement sum of big-endian 16-bit words, with an odd last byte counted as a high half.
// Carries are folded back in until the sum fits in 16 bits, then it is complemented: for example,
// bytes 00 08 00 00 sum to 0x0008 and give 0xFFF7.
std::uint16_t Checksum(const unsigned char* bytes, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
    if (size % 2) sum += bytes[size - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

// Adds one to a big-endian 16-bit field, so 0xFFFF wraps to 0.
void Bump16(unsigned char* at) {
    const std::uint16_t value = static_cast<std::uint16_t>(((at[0] << 8) | at[1]) + 1);
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

// False when asked to stop before the time came.
bool WaitUntil(int stopFd, Clock::time_point when) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
        pollfd stop{stopFd, POLLIN, 0};
        // Only the stop pipe is polled, for the time left plus one millisecond, so the timeout
        // does not land just short of `when`; an early wake or an EINTR simply loops.
        const int ready = ::poll(&stop, 1, left > 0 ? static_cast<int>(left) + 1 : 0);
        if (ready > 0) return false;
        if (ready == 0 && Clock::now() >= when) return true;
    }
}

}  // namespace

// A stable sort keeps replies with equal delays in the order given.
EchoResponder::EchoResponder(const NetNamespace& ns, std::vector<Reply> replies) : replies_(std::move(replies)) {
    std::stable_sort(replies_.begin(), replies_.end(),
                     [](const Reply& a, const Reply& b) { return a.delay < b.delay; });
    // Serve polls the read end; the destructor writes to the write end.
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    // The sockets are made inside the namespace before the constructor returns, so no request
    // sent afterwards can be missed.
    ns.Run([&] {
        requestSocket_ = RawIcmpSocket(nullptr);
        strangerSocket_ = RawIcmpSocket("127.0.0.2");
        // A set bit blocks that ICMP type, so this socket queues only echo requests.
        icmp_filter onlyRequests{~(1U << ICMP_ECHO)};
        ::setsockopt(requestSocket_, SOL_RAW, ICMP_FILTER, &onlyRequests, sizeof onlyRequests);
        // The stranger socket only sends, and blocking every type keeps packets from piling up on
        // it unread.
        icmp_filter nothing{~0U};
        ::setsockopt(strangerSocket_, SOL_RAW, ICMP_FILTER, &nothing, sizeof nothing);
    });
    // The thread starts only once both sockets exist, so Serve never polls an unset descriptor.
    thread_ = std::thread([this] { Serve(stopPipe_[0]); });
}

EchoResponder::~EchoResponder() {
    const char stop = 1;
    [[maybe_unused]] const auto written = ::write(stopPipe_[1], &stop, 1);
    // Join must come before the closes, because Serve uses these descriptors until it returns.
    thread_.join();
    for (int fd : {stopPipe_[0], stopPipe_[1], requestSocket_, strangerSocket_})
        if (fd >= 0) ::close(fd);
}

void EchoResponder::Serve(int stopFd) {
    unsigned char packet[65536];
    for (;;) {
        pollfd waiting[2]{{stopFd, POLLIN, 0}, {requestSocket_, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Stop is checked before any read, so a request still queued when stop is asked gets no
        // reply.
        if (waiting[0].revents) return;

        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        // MSG_DONTWAIT means a read that finds nothing returns -1 instead of blocking; that result
        // then fails the size check.
        const ssize_t got = ::recvfrom(requestSocket_, packet, sizeof packet, MSG_DONTWAIT,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        // Arrival time is the base for every reply's delay to this request.
        const Clock::time_point arrived = Clock::now();
        // Raw IPv4 sockets receive the IP header, and 20 bytes is its minimum.
        if (got < 20) continue;
        // The header length counts 32-bit words, so 5 gives 20 bytes; the echo header needs 8
        // more.
        const std::size_t ipHeader = static_cast<std::size_t>(packet[0] & 0x0F) * 4;
        if (ipHeader + 8 > static_cast<std::size_t>(got)) continue;
        unsigned char* request = packet + ipHeader;
        const std::size_t size = static_cast<std::size_t>(got) - ipHeader;
        if (request[0] != ICMP_ECHO) continue;
        ++requests_;

        // Replies are sent on this thread, so a request arriving meanwhile waits in the socket
        // queue until every reply to this one is out.
        for (const Reply& reply : replies_) {
            if (!WaitUntil(stopFd, arrived + reply.delay)) return;
            // Each answer copies the request, so identifier (bytes 4-5), sequence (6-7) and
            // payload come back unchanged unless Kind bumps one.
            std::vector<unsigned char> answer(request, request + size);
            answer[0] = ICMP_ECHOREPLY;
            if (reply.kind == Kind::WrongIdentifier) Bump16(&answer[4]);
            if (reply.kind == Kind::WrongSequence) Bump16(&answer[6]);
            // The checksum field must be zero while summing, then the sum is stored big-endian.
            answer[2] = answer[3] = 0;
            const std::uint16_t sum = Checksum(answer.data(), answer.size());
            answer[2] = static_cast<unsigned char>(sum >> 8);
            answer[3] = static_cast<unsigned char>(sum);
            const int fd = reply.kind == Kind::WrongSource ? strangerSocket_ : requestSocket_;
            ::sendto(fd, answer.data(), answer.size(), 0, reinterpret_cast<sockaddr*>(&from), sizeof from);
        }
    }
}

}  // namespace tolvane::test
