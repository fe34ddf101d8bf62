#pragma once
// The program's sound output: loads the audio module (see ui/audio/AudioModule.h) on the
// first clip it is asked to play and hands every clip to the module's output from then on.
// Where the module is missing, stale or cannot load, every cue is silent, as where there is
// no sound device.
#include <QString>
#include <memory>

#include "ui/WaveCuePlayer.h"

namespace tolvane::ui {

class LazyAudioOut : public AudioOut {
public:
    // The module beside the program.
    LazyAudioOut();
    explicit LazyAudioOut(QString modulePath);
    ~LazyAudioOut() override;

    void Start(const WaveClip& clip) override;
    void Stop() override;

    // Whether the module was tried yet, and whether it loaded.
    bool Tried() const { return tried_; }
    bool Loaded() const { return out_ != nullptr; }

private:
    void Load();

    QString modulePath_;
    bool tried_ = false;
    std::unique_ptr<AudioOut> out_;
};

}  // namespace tolvane::ui
