#pragma once
// Which clips a recording holds, in order: each sound in the recording is identified against
// the known clips by normalised cross-correlation of its opening with every stretch of every
// clip (so a clip whose beginning was lost is found too, and told apart), then followed block
// by block to where it ends, whole or cut off.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane::test {

using Samples = std::vector<std::int16_t>;

struct HeardClip {
    int clip = -1;           // index into the clips given
    std::size_t at = 0;      // sample of the recording where the sound begins
    std::size_t from = 0;    // the clip's first sample heard: 0 unless its beginning was lost
    std::size_t length = 0;  // samples of the clip heard from there on
    bool whole = false;      // heard from its beginning to its end
    double correlation = 0;  // of the opening, 1 for an exact copy

    bool CutOff() const { return from == 0 && !whole; }
};

// Every clip must hold some sound. Anything in the recording that matches no clip ends the
// list with an entry whose clip is -1, at the place where it lies.
std::vector<HeardClip> IdentifyClips(const Samples& recording, const std::vector<Samples>& clips);

// "name whole", "name cut after N ms" or "name from M to N ms", one line each, for a test's message.
std::string Describe(const std::vector<HeardClip>& heard, const std::vector<std::string>& names, int sampleRate);

}  // namespace tolvane::test
