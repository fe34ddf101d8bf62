#pragma once
// A cue player that records what was asked of it.
#include <vector>

#include "ui/CuePlayer.h"

namespace tolvane::test {

class RecordingCuePlayer : public ui::CuePlayer {
public:
    explicit RecordingCuePlayer(std::vector<Cue>* played) : played_(played) {}
    void PlayCue(Cue cue) override { played_->push_back(cue); }

private:
    std::vector<Cue>* played_;
};

}  // namespace tolvane::test
