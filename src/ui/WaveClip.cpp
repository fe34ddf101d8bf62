/*
 * Walks the chunks of a RIFF WAVE image from byte 12. It returns the clip at the first data chunk
 * once a PCM fmt chunk has come before it; anything else gives an empty clip.
 */
#include "ui/WaveClip.h"

#include <cstdint>

namespace tolvane::ui {
namespace {

std::uint32_t Le32(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    // The top byte is widened first, because a byte promoted to int and shifted left 24 can
    // overflow into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}

std::uint16_t Le16(const QByteArray& b, qsizetype at) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

WaveClip ParseWave(const QByteArray& image) {
    WaveClip clip;
    if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE") return {};
    bool haveFormat = false;
    qsizetype at = 12;
    while (at + 8 <= image.size()) {
        const QByteArray id = image.mid(at, 4);
        const qsizetype size = Le32(image, at + 4);
        const qsizetype body = at + 8;
        // Checked against the bytes left, so an oversized chunk ends parsing instead of reading
        // past the image.
        if (size > image.size() - body) return {};
        if (id == "fmt ") {
            if (size < 16 || Le16(image, body) != 1) return {};
            clip.channels = Le16(image, body + 2);
            clip.sampleRate = static_cast<int>(Le32(image, body + 4));
            clip.bitsPerSample = Le16(image, body + 14);
            if (clip.bitsPerSample != 8 && clip.bitsPerSample != 16) return {};
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return {};
            clip.samples = image.mid(body, size);
            return clip;
        }
        // Chunks pad to an even length: a 5-byte chunk at 12 puts the next one at 12+8+5+1 = 26.
        at = body + size + (size & 1);
    }
    return {};
}

}  // namespace tolvane::ui
