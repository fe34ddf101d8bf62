#include "HeardClips.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace tolvane::test {
namespace {

constexpr int kQuiet = 24;              // a sample this small counts as silence
constexpr std::ptrdiff_t kLeadIn = 16;  // the opening compared starts this far before the onset
constexpr std::size_t kOpening = 256;   // samples of the opening compared by correlation
constexpr std::size_t kBlock = 32;      // step of following a clip
constexpr double kLeastCorrelation = 0.8;

double At(const Samples& s, std::ptrdiff_t i) {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(s.size()) ? s[static_cast<std::size_t>(i)] : 0.0;
}

std::size_t FirstSound(const Samples& s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i)
        if (std::abs(s[i]) > kQuiet) return i;
    return s.size();
}

// The recording from start against the clip from offset, over n samples: normalised
// cross-correlation, and the gain that scales the clip onto the recording.
struct Fit {
    double correlation = 0, gain = 0;
};

// Samples of the recording before floor belong to the sound before and count as silence.
Fit Compare(const Samples& recording, std::ptrdiff_t floor, std::ptrdiff_t start, const Samples& clip,
            std::ptrdiff_t offset, std::size_t n) {
    double rc = 0, rr = 0, cc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto d = static_cast<std::ptrdiff_t>(i);
        const double r = start + d < floor ? 0 : At(recording, start + d), c = At(clip, offset + d);
        rc += r * c;
        rr += r * r;
        cc += c * c;
    }
    if (rr == 0 || cc == 0) return {};
    return {rc / std::sqrt(rr * cc), rc / cc};
}

// How many of the clip's samples, from the given one on, the recording holds from start:
// block by block, then to the sample within the first block that differs.
std::size_t FollowedLength(const Samples& recording, std::size_t start, const Samples& clip, std::size_t from,
                           double gain) {
    const auto difference = [&](std::size_t i) {
        return At(recording, static_cast<std::ptrdiff_t>(start + i - from)) - gain * clip[i];
    };
    std::size_t i = from;
    while (i < clip.size()) {
        const std::size_t n = std::min(kBlock, clip.size() - i);
        double error = 0, energy = 0;
        for (std::size_t j = i; j < i + n; ++j) {
            error += difference(j) * difference(j);
            energy += gain * clip[j] * gain * clip[j];
        }
        if (error > 0.1 * energy + static_cast<double>(n) * kQuiet * kQuiet) break;
        i += n;
    }
    while (i < clip.size() && std::abs(difference(i)) <= 2 * kQuiet + 0.3 * std::abs(gain * clip[i])) ++i;
    return i - from;
}

}  // namespace

std::vector<HeardClip> IdentifyClips(const Samples& recording, const std::vector<Samples>& clips) {
    std::vector<HeardClip> heard;
    std::size_t onset = 0, previousEnd = 0;
    while ((onset = FirstSound(recording, onset)) < recording.size()) {
        // Which stretch of which clip the sound opens with: the clip's sample `offset` lies at
        // the start of the compared opening.
        const std::ptrdiff_t opening = static_cast<std::ptrdiff_t>(onset) - kLeadIn;
        HeardClip best;
        best.at = onset;
        std::ptrdiff_t bestOffset = 0;
        double gain = 0;
        for (std::size_t k = 0; k < clips.size(); ++k) {
            const Samples& clip = clips[k];
            const auto size = static_cast<std::ptrdiff_t>(clip.size());
            for (std::ptrdiff_t offset = -kLeadIn; offset + static_cast<std::ptrdiff_t>(kBlock) < size; ++offset) {
                const Fit fit =
                    Compare(recording, static_cast<std::ptrdiff_t>(previousEnd), opening, clip, offset, kOpening);
                if (fit.correlation > best.correlation) {
                    best.correlation = fit.correlation;
                    best.clip = static_cast<int>(k);
                    bestOffset = offset;
                    gain = fit.gain;
                }
            }
        }
        if (best.correlation < kLeastCorrelation) {
            best.clip = -1;
            heard.push_back(best);
            break;
        }
        const Samples& clip = clips[static_cast<std::size_t>(best.clip)];
        // The clip's sample at the onset; anything before its first sound is its quiet lead.
        const std::ptrdiff_t atOnset = bestOffset + kLeadIn;
        const auto lead = static_cast<std::ptrdiff_t>(FirstSound(clip, 0));
        best.from = atOnset <= lead + static_cast<std::ptrdiff_t>(kBlock) / 4 ? 0 : static_cast<std::size_t>(atOnset);
        best.at = static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(onset) - atOnset +
                                                                           static_cast<std::ptrdiff_t>(best.from)));
        best.length = FollowedLength(recording, best.at, clip, best.from, gain);
        best.whole = best.from == 0 && best.length == clip.size();
        heard.push_back(best);
        // Past whatever of the clip was heard; at least past the onset, so that a sound that
        // matched no further than its first block is not taken up again.
        previousEnd = best.at + best.length;
        onset = std::max(previousEnd, onset + kBlock);
    }
    return heard;
}

std::string Describe(const std::vector<HeardClip>& heard, const std::vector<std::string>& names, int sampleRate) {
    const auto ms = [sampleRate](std::size_t samples) { return samples * 1000 / static_cast<std::size_t>(sampleRate); };
    std::ostringstream out;
    for (const HeardClip& h : heard) {
        out << "  at " << ms(h.at) << " ms: ";
        if (h.clip < 0) {
            out << "a sound that is none of the clips";
        } else {
            out << names[static_cast<std::size_t>(h.clip)];
            if (h.whole) out << " whole";
            else if (h.from == 0) out << " cut after " << ms(h.length) << " ms";
            else out << " from " << ms(h.from) << " to " << ms(h.from + h.length) << " ms (its beginning lost)";
        }
        out << " (correlation " << h.correlation << ")\n";
    }
    return out.str();
}

}  // namespace tolvane::test
