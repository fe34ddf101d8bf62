#pragma once
// The program's three cue clips as samples, in the order of Cue, and their names: what a
// recording of the program's sound is identified against (HeardClips.h).
#include <string>
#include <vector>

#include "HeardClips.h"
#include "ui/WaveClip.h"
#include "ui/WaveCuePlayer.h"

namespace tolvane::test {

// The rate the clips are made at, and so the rate to record them at.
inline constexpr int kCueRate = 22050;

inline const std::vector<std::string> kCueNames{"mouse-over", "button-click", "error"};

inline std::vector<Samples> CueClips() {
    const ui::CueImages images = ui::BuiltInCueImages();
    std::vector<Samples> clips;
    for (const QByteArray& image : {images.mouseOver, images.buttonClick, images.error}) {
        const ui::WaveClip clip = ui::ParseWave(image);
        const auto* p = reinterpret_cast<const unsigned char*>(clip.samples.constData());
        Samples s(static_cast<std::size_t>(clip.samples.size() / 2));
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        clips.push_back(std::move(s));
    }
    return clips;
}

}  // namespace tolvane::test
