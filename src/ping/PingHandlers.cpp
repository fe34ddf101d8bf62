/*
 * Drives a ping from the main window in three steps. The click starts a name lookup for the
 * highlighted row. The lookup's completion shows btnPing again and points the component at the
 * result. The echo's reply count picks between the unavailable text and a rated round trip on the
 * status line.
 */
#include "ping/PingHandlers.h"

#include "ping/PingRating.h"
#include "store/TableEditing.h"

namespace tolvane {

void btnPingClick(const TServerRecord& record, MainView& view, PingComponent& ping) {
    // Row 0 is never pinged; it gets an error cue and its own message.
    if (view.HighlightedRow() == 0) {
        view.PlayCue(Cue::Error);
        view.SetStatus(kCannotPingBattleNetText);
        return;
    }
    bool started = false;
    // A lookup starts only when the highlighted row is below both RowCount and kSlots; otherwise
    // the user is told to select a server.
    for (int row = 0; row < view.RowCount() && row < kSlots; ++row) {
        if (view.HighlightedRow() != row) continue;
        started = true;
        view.PlayCue(Cue::ButtonClick);
        view.SetVisible(Control::BtnPing, false);
        // btnPing is shown again before the PingError goes on, so a failed start does not leave
        // the button hidden.
        try {
            ping.StartLookup(record.ServerIP[row].str());
        } catch (...) {
            view.SetVisible(Control::BtnPing, true);
            throw;
        }
    }
    if (!started) {
        view.PlayCue(Cue::Error);
        view.SetStatus(kSelectServerFirst);
    }
}

void PingDnsLookupDone(MainView& view, PingComponent& ping, std::uint16_t error) {
    view.SetVisible(Control::BtnPing, true);
    if (error != 0) {
        view.SetStatus(kPingUnavailableText);
        return;
    }
    ping.SetAddress(ping.LookupResult());
    ping.SendEcho();
}

void PingEchoReply(MainView& view, const PingComponent& ping, std::int32_t error) {
    // error is the reply count, so 0 means no reply in time or a failed send.
    if (error == 0) {
        view.SetStatus(kPingUnavailableText);
        return;
    }
    view.SetStatus(RatePing(ping.LastReply().RoundTrip));
}

}  // namespace tolvane
