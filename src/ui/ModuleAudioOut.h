#pragma once
// The program's sound output: loads the audio module (ui/audio/AudioModule.h) on the first
// clip it is asked to play and hands every clip to the module's output from then on. Where
// the module is missing, from another build or cannot load, every cue is silent, as where
// there is no sound server.
#include <QLibrary>
#include <QString>
#include <memory>

#include "ui/WaveCuePlayer.h"

namespace tolvane::ui {

class ModuleAudioOut : public AudioOut {
public:
    // modulePath: the module's absolute file name; never searched for.
    explicit ModuleAudioOut(QString modulePath);
    ~ModuleAudioOut() override;

    void Start(const WaveClip& clip) override;
    void Stop() override;

    // Whether the module was tried yet, and whether it loaded.
    bool Tried() const { return tried_; }
    bool Loaded() const { return out_ != nullptr; }

private:
    QString modulePath_;
    QLibrary module_;
    bool tried_ = false;
    std::unique_ptr<AudioOut> out_;
};

// The program's cues: the clips it carries, played through the audio module; by default the
// module beside the program.
std::unique_ptr<CuePlayer> SystemCuePlayer(const QString& modulePath = {});

}  // namespace tolvane::ui
