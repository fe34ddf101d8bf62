#pragma once
// A program starter that notes each command instead of starting it, and reports success.
#include <vector>

#include "platform/ProgramStarter.h"

namespace tolvane::test {

class RecordingStarter : public platform::ProgramStarter {
public:
    explicit RecordingStarter(std::vector<platform::StartCommand>* started) : started_(started) {}
    bool Start(const platform::StartCommand& command) override {
        started_->push_back(command);
        return true;
    }

private:
    std::vector<platform::StartCommand>* started_;
};

}  // namespace tolvane::test
