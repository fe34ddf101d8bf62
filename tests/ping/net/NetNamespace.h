#pragma once
// A network namespace of the test's own, with nothing but its loopback device up. It has no
// name and no route out: it disappears with the last thread or socket inside it.
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace tolvane::test {

class NetNamespace {
public:
    // A fresh namespace, or null with the reason in `whyNot` where this system cannot make one.
    static std::unique_ptr<NetNamespace> Make(std::string& whyNot);
    ~NetNamespace();
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    // Moves the calling thread into the namespace; throws std::system_error on failure.
    void EnterThisThread() const;

    // Runs fn on a new thread inside the namespace and returns what it returns (or throws
    // what it throws).
    template <class Fn>
    auto Run(Fn fn) const -> std::invoke_result_t<Fn> {
        using Result = std::invoke_result_t<Fn>;
        std::exception_ptr failure;
        if constexpr (std::is_void_v<Result>) {
            std::thread([&] {
                try {
                    EnterThisThread();
                    fn();
                } catch (...) {
                    failure = std::current_exception();
                }
            }).join();
            if (failure) std::rethrow_exception(failure);
        } else {
            std::optional<Result> result;
            std::thread([&] {
                try {
                    EnterThisThread();
                    result.emplace(fn());
                } catch (...) {
                    failure = std::current_exception();
                }
            }).join();
            if (failure) std::rethrow_exception(failure);
            return std::move(*result);
        }
    }

    // Writes a value under /proc/sys/net inside the namespace, e.g. "ipv4/icmp_echo_ignore_all".
    void SetSysctl(const std::string& name, const std::string& value) const;

private:
    explicit NetNamespace(int fd) : fd_(fd) {}
    int fd_;
};

// Removes CAP_NET_RAW from the calling thread only (capabilities are per thread on Linux).
void DropRawSocketCapabilityOfThisThread();

}  // namespace tolvane::test
