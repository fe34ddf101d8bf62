#pragma once
// The system's sound output: the user's sound server, spoken to with its own client library.
// Each clip gets a stream of its own, filled with the whole clip at once; cutting it off closes
// the stream. The connection to the server is made on the first clip, in the background, and
// made anew on the next clip whenever it was lost or never came about: while there is no
// server every clip is silent, and once one runs again the clips are heard again.
// Built into the audio module (AudioModule.h), which the program loads on its first cue.
#include <memory>

#include "ui/WaveCuePlayer.h"

namespace tolvane::ui {

class PulseAudioOut : public AudioOut {
public:
    PulseAudioOut();
    ~PulseAudioOut() override;
    PulseAudioOut(const PulseAudioOut&) = delete;
    PulseAudioOut& operator=(const PulseAudioOut&) = delete;

    void Start(const WaveClip& clip) override;
    void Stop() override;

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

}  // namespace tolvane::ui
