/*
 * Turns an echo's round trip in milliseconds into a status-line sentence.
 */
#include "ping/PingRating.h"

namespace tolvane {

// The first two bands exclude their upper edge, the next two include it: 600 is fair and 800 is
// poor.
std::string RatePing(std::int32_t t) {
    // clang-format off
    const char* rating = t < 200    ? "excellant"
                         : t < 400  ? "good"
                         : t <= 600 ? "fair"
                         : t <= 800 ? "poor"
                                    : "terrible";
    // clang-format on
    return std::string("Ping is ") + rating + ": " + std::to_string(t) + "ms";
}

}  // namespace tolvane
