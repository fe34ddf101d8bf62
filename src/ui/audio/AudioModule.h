#pragma once
// The entry points of the audio module, the shared object beside the program that holds
// everything that needs Qt Multimedia. The program loads it on its first cue (LazyAudioOut),
// so that neither Qt Multimedia nor the sound server's libraries load at start-up.
namespace tolvane::ui {

class AudioOut;

// Raised whenever AudioOut or WaveClip change shape, so that a stale module is not used.
inline constexpr int kAudioModuleAbi = 1;

inline constexpr const char* kAudioModuleFile = "tolvane-audio.so";
inline constexpr const char* kAudioModuleAbiSymbol = "tolvane_audio_module_abi";
inline constexpr const char* kAudioModuleCreateSymbol = "tolvane_audio_out_create";

using AudioModuleAbiFunction = int (*)();
// A new output through Qt Multimedia, owned by the caller.
using AudioModuleCreateFunction = AudioOut* (*)();

}  // namespace tolvane::ui
