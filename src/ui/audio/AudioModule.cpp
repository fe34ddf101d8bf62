#include "ui/audio/AudioModule.h"

#include "ui/audio/QtAudioOut.h"

extern "C" {

__attribute__((visibility("default"))) int tolvane_audio_module_abi() { return tolvane::ui::kAudioModuleAbi; }

__attribute__((visibility("default"))) tolvane::ui::AudioOut* tolvane_audio_out_create() {
    return new tolvane::ui::QtAudioOut();
}
}
