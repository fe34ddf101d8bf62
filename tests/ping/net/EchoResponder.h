#pragma once
// Answers ICMP echo requests inside a test namespace, on a raw socket, after chosen delays.
// Switch the kernel's own answers off first (ipv4/icmp_echo_ignore_all = 1).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "NetNamespace.h"

namespace tolvane::test {

class EchoResponder {
public:
    enum class Kind {
        Genuine,          // the matching reply
        WrongIdentifier,  // as genuine, identifier + 1
        WrongSequence,    // as genuine, sequence number + 1
        WrongSource,      // as genuine, but sent from 127.0.0.2
    };
    struct Reply {
        Kind kind;
        std::chrono::milliseconds delay;  // after the request arrived
    };

    // To every request the replies are sent in the order of their delays.
    EchoResponder(const NetNamespace& ns, std::vector<Reply> replies);
    ~EchoResponder();
    EchoResponder(const EchoResponder&) = delete;
    EchoResponder& operator=(const EchoResponder&) = delete;

    int RequestsSeen() const { return requests_; }

private:
    void Serve(int stopFd);

    std::vector<Reply> replies_;
    std::atomic<int> requests_{0};
    int stopPipe_[2]{-1, -1};
    int requestSocket_ = -1;
    int strangerSocket_ = -1;
    std::thread thread_;
};

}  // namespace tolvane::test
