#pragma once
// An audio output that notes what it was told: "start <sample bytes>" and "stop".
#include <string>
#include <vector>

#include "ui/WaveCuePlayer.h"

namespace tolvane::test {

class RecordingAudioOut : public ui::AudioOut {
public:
    explicit RecordingAudioOut(std::vector<std::string>* log) : log_(log) {}
    void Start(const ui::WaveClip& clip) override { log_->push_back("start " + std::to_string(clip.samples.size())); }
    void Stop() override { log_->push_back("stop"); }

private:
    std::vector<std::string>* log_;
};

}  // namespace tolvane::test
