// « Ping »: the click, the end of the name lookup and the echo's reply.
#include "commands/Commands.h"
#include "ping/PingRating.h"

namespace tolvane {

void Commands::PingServer() {
    if (!ping_) return;
    if (view_.HighlightedRow() == 0) {
        Refuse(kCannotPingBattleNetText);
        return;
    }
    const int row = view_.HighlightedRow();
    if (row < 0 || row >= view_.RowCount() || row >= kSlots) {
        Refuse(kSelectServerFirst);
        return;
    }
    view_.PlayCue(Cue::ButtonClick);
    view_.SetVisible(Control::BtnPing, false);
    try {
        ping_->StartLookup(store_.record().ServerIP[row].str());
    } catch (...) {
        view_.SetVisible(Control::BtnPing, true);
        throw;
    }
}

void Commands::PingLookupDone(std::uint16_t error) {
    if (!ping_) return;
    view_.SetVisible(Control::BtnPing, true);
    if (error != 0) {
        view_.SetStatus(kPingUnavailableText);
        return;
    }
    ping_->SetAddress(ping_->LookupResult());
    // The echo waits up to its time-out for a reply: the window goes on meanwhile.
    EchoOutcome outcome;
    view_.RunAside([&] { outcome = ping_->Echo(); });
    ping_->EchoDone(outcome);
}

void Commands::ShowEchoReply(std::int32_t replies) {
    if (!ping_) return;
    if (replies == 0) {
        view_.SetStatus(kPingUnavailableText);
        return;
    }
    view_.SetStatus(RatePing(ping_->LastReply().RoundTrip));
}

}  // namespace tolvane
