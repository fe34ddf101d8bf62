/*
 * Exports the module's entry point, returning a new PulseAudioOut that the caller owns.
 */
#include "ui/audio/AudioModule.h"

#include "ui/audio/PulseAudioOut.h"

extern "C" __attribute__((visibility("default"))) tolvane::ui::AudioOut* tolvane_audio_out_create_v2() {
    return new tolvane::ui::PulseAudioOut();
}
