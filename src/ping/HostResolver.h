#pragma once
// Resolves a host name in the background; the answer comes back on the window's thread.
#include <cstdint>
#include <functional>
#include <string>

namespace tolvane {

class HostResolver {
public:
    // error 0 with the first IPv4 address found, or the resolver's error number and "".
    using Done = std::function<void(std::uint16_t error, const std::string& address)>;

    virtual ~HostResolver() = default;

    // Starts resolving name (Windows-1252 bytes) and returns 0; `done` runs later, never
    // inside this call. Returns a non-zero error number when the lookup cannot start.
    virtual int Start(const std::string& name, Done done) = 0;
    // Drops the pending lookup, if any: its `done` never runs.
    virtual void Cancel() = 0;
};

}  // namespace tolvane
