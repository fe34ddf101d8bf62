#pragma once
// The window's ping component: dotted-decimal addresses complete at once, host names go to
// the resolver, and the echo goes out through the echo sender.
#include <memory>
#include <string>

#include "ping/EchoSender.h"
#include "ping/HostResolver.h"
#include "ping/PingComponent.h"

namespace tolvane {

class TPing : public PingComponent {
public:
    TPing(std::unique_ptr<HostResolver> resolver, std::unique_ptr<EchoSender> echo,
          PingSettings settings = kPingSettings);
    // Cancels a pending lookup.
    ~TPing() override;
    TPing(const TPing&) = delete;
    TPing& operator=(const TPing&) = delete;

    void StartLookup(const std::string& address) override;
    std::string LookupResult() const override { return lookupResult_; }
    void SetAddress(const std::string& address) override { address_ = address; }
    std::string Address() const override { return address_; }
    EchoOutcome Echo() override;
    std::int32_t EchoDone(const EchoOutcome& outcome) override;
    TEchoReply LastReply() const override { return lastReply_; }

    // For the window closing: a pending lookup's completion then changes nothing.
    void CancelLookup();
    bool LookupPending() const { return pending_; }

    // Empty when echoes can be sent; otherwise the text for the top-level error handler.
    std::string SetupError() const { return echo_->SetupError(); }
    const PingSettings& Settings() const { return settings_; }

private:
    void LookupDone(std::uint16_t error, const std::string& address);

    std::unique_ptr<HostResolver> resolver_;
    std::unique_ptr<EchoSender> echo_;
    PingSettings settings_;
    std::string lookupResult_;
    std::string address_;
    TEchoReply lastReply_;
    bool pending_ = false;
};

// The canonical dotted-decimal form of a four-part decimal IPv4 address, or "" when the
// text is anything else (then it is a host name).
std::string DottedDecimal(const std::string& text);

}  // namespace tolvane
