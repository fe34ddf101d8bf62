#pragma once
// The three steps of a ping from the main window: the click on btnPing, the end of the name
// lookup and the echo's reply. The window binds the component's events to the last two.
#include <cstdint>

#include "ping/PingComponent.h"
#include "store/ServerRecord.h"
#include "view/MainView.h"

namespace tolvane {

inline constexpr const char* kCannotPingBattleNetText = "Can not ping Battle.net";

// Starts the lookup of the highlighted server's address, hiding btnPing until it is done.
// A PingError from a lookup that cannot start escapes, with btnPing shown again.
void btnPingClick(const TServerRecord& record, MainView& view, PingComponent& ping);

// Shows btnPing again; on success sends the echo (whose reply runs inside this call).
void PingDnsLookupDone(MainView& view, PingComponent& ping, std::uint16_t error);

// Rates the first reply's round trip on the status line.
void PingEchoReply(MainView& view, const PingComponent& ping, std::int32_t error);

}  // namespace tolvane
