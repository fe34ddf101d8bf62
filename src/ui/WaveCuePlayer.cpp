/*
 * Parses the three built-in wave images once, at construction, and plays a cue by stopping the
 * output and then starting that cue's clip.
 */
#include "ui/WaveCuePlayer.h"

#include <QFile>

namespace tolvane::ui {
namespace {

QByteArray Resource(const char* name) {
    QFile file{QString::fromLatin1(name)};
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

CueImages BuiltInCueImages() {
    return {Resource(":/assets/mouseover.wav"), Resource(":/assets/buttonclick.wav"), Resource(":/assets/error.wav")};
}

WaveCuePlayer::WaveCuePlayer(const CueImages& images, std::unique_ptr<AudioOut> out)
    : clips_{ParseWave(images.mouseOver), ParseWave(images.buttonClick), ParseWave(images.error)},
      out_(std::move(out)) {}

void WaveCuePlayer::PlayCue(Cue cue) {
    if (!out_) return;
    out_->Stop();
    // Indexed by the cue's value, so the Cue values must be 0, 1 and 2 in the order mouseOver,
    // buttonClick, error.
    const WaveClip& clip = clips_[static_cast<std::size_t>(cue)];
    if (clip.Playable()) out_->Start(clip);
}

}  // namespace tolvane::ui
