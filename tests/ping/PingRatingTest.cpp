/*
 * Checks the text RatePing gives each round trip on both sides of every band edge (199/200,
 * 399/400, 600/601, 800/801), plus the extremes: a negative time falls in the first band and
 * INT32_MAX in the last.
 */
#include "ping/PingRating.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(PingRating, EveryRoundTripGetsTheTextOfItsBand) {
    const struct {
        std::int32_t ms;
        const char* text;
    } cases[] = {
        {0, "Ping is excellant: 0ms"},   {199, "Ping is excellant: 199ms"},
        {200, "Ping is good: 200ms"},    {201, "Ping is good: 201ms"},
        {399, "Ping is good: 399ms"},    {400, "Ping is fair: 400ms"},
        {500, "Ping is fair: 500ms"},    {600, "Ping is fair: 600ms"},
        {601, "Ping is poor: 601ms"},    {799, "Ping is poor: 799ms"},
        {800, "Ping is poor: 800ms"},    {801, "Ping is terrible: 801ms"},
        {-7, "Ping is excellant: -7ms"}, {INT32_MAX, "Ping is terrible: 2147483647ms"},
    };
    // Streaming c.ms names the failing round trip, since the expected text alone may not show
    // which row it came from.
    for (const auto& c : cases) EXPECT_EQ(RatePing(c.ms), c.text) << c.ms;
}

}  // namespace
}  // namespace tolvane
