#pragma once
// The ping component as the window's handlers use it: one name lookup, then one ICMP echo.
// Text is Windows-1252 bytes; addresses are IPv4 in dotted-decimal form.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

namespace tolvane {

// Fixed for the whole run.
struct PingSettings {
    int Size = 32;       // data bytes in the echo request
    int Timeout = 2500;  // milliseconds to wait for the first reply
    int TTL = 64;        // time-to-live of the request
};
inline constexpr PingSettings kPingSettings{};

// What one echo request brought back.
struct EchoOutcome {
    std::int32_t replies = 0;      // 0 or 1: only the first reply is waited for
    std::int32_t roundTripMs = 0;  // valid when replies > 0
};

// The first reply of the last echo.
struct TEchoReply {
    std::int32_t RoundTrip = 0;  // milliseconds
};

// A failure of the ping component that goes to the program's top-level error handler.
class PingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Shown once at start when the system refuses every kind of ICMP socket.
inline constexpr const char* kPingSetupErrorText = "Unable to get ping handle";

class PingComponent {
public:
    virtual ~PingComponent() = default;

    // Error 0: LookupResult holds the address. Otherwise the resolver's error number.
    std::function<void(std::uint16_t error)> OnDnsLookupDone;
    // Error: the number of replies received, 0 when none came in time or sending failed.
    std::function<void(std::int32_t error)> OnEchoReply;

    // A dotted-decimal IPv4 address completes inside this call with Error 0; any other text
    // is resolved in the background and completes later on the window's thread.
    // Throws PingError "<address>: can't start DNS lookup, error #<n>" when it cannot start.
    virtual void StartLookup(const std::string& address) = 0;
    virtual std::string LookupResult() const = 0;

    virtual void SetAddress(const std::string& address) = 0;
    virtual std::string Address() const = 0;
    // One echo request to Address; blocks until the first reply or the time-out and returns
    // what came back. It touches nothing but the echo itself, so it may run on another thread
    // while the window goes on.
    virtual EchoOutcome Echo() = 0;
    // Back on the window's thread: keeps the outcome as the last reply, fires OnEchoReply and
    // returns the count it passed.
    virtual std::int32_t EchoDone(const EchoOutcome& outcome) = 0;
    virtual TEchoReply LastReply() const = 0;
};

}  // namespace tolvane
