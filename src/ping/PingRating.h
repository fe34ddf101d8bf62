#pragma once
// The status-line text for an echo's round-trip time.
#include <cstdint>
#include <string>

namespace tolvane {

inline constexpr const char* kPingUnavailableText = "IP is not currently available";

// Bands in milliseconds: below 200 excellent, 200 to below 400 good, 400 to 600 fair,
// above 600 up to 800 poor, above 800 terrible. "Ping is good: 250ms".
std::string RatePing(std::int32_t roundTripMs);

}  // namespace tolvane
