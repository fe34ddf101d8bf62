#pragma once
// A RIFF WAVE file image held in memory, and the PCM samples found in it.
#include <QByteArray>

namespace tolvane::ui {

struct WaveClip {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    QByteArray samples;  // the data chunk

    // PCM with something to play.
    bool Playable() const { return sampleRate > 0 && channels > 0 && bitsPerSample > 0 && !samples.isEmpty(); }
};

// Reads the fmt and data chunks, skipping any others. Anything that is not uncompressed
// 8- or 16-bit PCM, or is cut short, gives a clip that is not playable.
WaveClip ParseWave(const QByteArray& image);

}  // namespace tolvane::ui
