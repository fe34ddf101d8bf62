// The wave reader: any bytes give a clip, playable or not, whose samples lie inside the image.
#include <cstddef>
#include <cstdint>

#include "ui/WaveClip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray image(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tolvane::ui::WaveClip clip = tolvane::ui::ParseWave(image);
    if (clip.samples.size() > image.size()) __builtin_trap();
    if (clip.Playable() && (clip.bitsPerSample != 8 && clip.bitsPerSample != 16)) __builtin_trap();
    return 0;
}
