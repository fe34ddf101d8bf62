#pragma once
// Host-name lookups through the system resolver in Qt's background threads; the answer is
// delivered by the event loop of the thread that made the resolver (the window's thread).
#include <QObject>
#include <memory>

#include "ping/HostResolver.h"
#include "ping/TPing.h"

namespace tolvane {

class QtHostResolver : public HostResolver {
public:
    QtHostResolver();
    ~QtHostResolver() override;

    int Start(const std::string& name, Done done) override;
    void Cancel() override;

private:
    // Shared with the lookups under way, which outlive a cancel and the resolver itself: an
    // answer that is no longer wanted arrives all the same and is dropped.
    struct State {
        unsigned generation = 0;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The window's ping component: Qt lookups and real ICMP echoes. Make it on the window's thread
// and keep it as long as the window; bind OnDnsLookupDone and OnEchoReply to the window's
// handlers; call CancelLookup when the window closes. A non-empty SetupError() is for the
// top-level error handler, once, at start.
std::unique_ptr<TPing> MakeWindowPing();

}  // namespace tolvane
