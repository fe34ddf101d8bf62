#pragma once
// Plays the cues from their wave images in memory through an audio output that can play
// one clip at a time.
#include <QByteArray>
#include <array>
#include <memory>

#include "ui/CuePlayer.h"
#include "ui/WaveClip.h"

namespace tolvane::ui {

class AudioOut {
public:
    virtual ~AudioOut() = default;
    // Starts the clip and returns at once.
    virtual void Start(const WaveClip& clip) = 0;
    // Cuts off whatever is playing.
    virtual void Stop() = 0;
};

// The wave images of the three cues, as the program carries them.
struct CueImages {
    QByteArray mouseOver, buttonClick, error;
};
CueImages BuiltInCueImages();

class WaveCuePlayer : public CuePlayer {
public:
    WaveCuePlayer(const CueImages& images, std::unique_ptr<AudioOut> out);
    void PlayCue(Cue cue) override;

private:
    std::array<WaveClip, 3> clips_;
    std::unique_ptr<AudioOut> out_;
};

}  // namespace tolvane::ui
