#pragma once
// The audio module: the shared object beside the program that holds the sound output and the
// sound server's client library, loaded on the first cue (ModuleAudioOut) so that neither
// loads at start-up.
namespace tolvane::ui {

class AudioOut;

inline constexpr const char* kAudioModuleFile = "tolvane-audio.so";
// Its one entry point: a new output, owned by the caller. The name carries the version of
// AudioOut and WaveClip it was built against, so that a module left from another build of
// the program is not used.
inline constexpr const char* kAudioModuleCreateSymbol = "tolvane_audio_out_create_v2";
using AudioModuleCreateFunction = AudioOut* (*)();

}  // namespace tolvane::ui
