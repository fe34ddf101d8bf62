#pragma once
// Stand-ins for the ping component's name lookup and echo, so that each step can be held,
// answered and inspected. Each writes to a log the test owns.
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "ping/EchoSender.h"
#include "ping/HostResolver.h"

namespace tolvane::test {

struct ResolverLog {
    std::vector<std::string> started;
    HostResolver::Done pending;  // kept even after a cancel, to play a late answer
    int refuseWith = 0;
    int cancels = 0;
};

// Notes each lookup and holds its completion for the test to call; refuses to start when
// told to.
class HeldResolver : public HostResolver {
public:
    explicit HeldResolver(ResolverLog& log) : log_(log) {}
    int Start(const std::string& name, Done done) override {
        log_.started.push_back(name);
        if (log_.refuseWith) return log_.refuseWith;
        log_.pending = std::move(done);
        return 0;
    }
    void Cancel() override { ++log_.cancels; }

private:
    ResolverLog& log_;
};

struct EchoLog {
    std::vector<std::string> targets;
    std::vector<PingSettings> settings;
    std::deque<EchoOutcome> outcomes;  // handed out in order; none left means no reply
    std::string setupError;            // what the sender reports at start
};

class ScriptedEcho : public EchoSender {
public:
    explicit ScriptedEcho(EchoLog& log) : log_(log) {}
    EchoOutcome Echo(const std::string& target, const PingSettings& settings) override {
        log_.targets.push_back(target);
        log_.settings.push_back(settings);
        if (log_.outcomes.empty()) return {};
        const EchoOutcome next = log_.outcomes.front();
        log_.outcomes.pop_front();
        return next;
    }
    std::string SetupError() const override { return log_.setupError; }

private:
    EchoLog& log_;
};

}  // namespace tolvane::test
