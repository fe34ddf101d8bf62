/*
 * Loads the audio module lazily. The first Start tries once to resolve the module's create
 * function from an absolute path, and keeps the output it makes. Every later Start and Stop goes
 * to that output, or does nothing when none was made.
 */
#include "ui/ModuleAudioOut.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "ui/audio/AudioModule.h"

namespace tolvane::ui {

ModuleAudioOut::ModuleAudioOut(QString modulePath) : modulePath_(std::move(modulePath)) {}

// The module stays loaded until the process ends: its output's thread may still be winding
// down when this object goes.
ModuleAudioOut::~ModuleAudioOut() = default;

void ModuleAudioOut::Start(const WaveClip& clip) {
    // A module that failed to load is not tried again, so every later clip stays silent.
    if (!tried_) {
        tried_ = true;
        if (QFileInfo(modulePath_).isAbsolute()) {
            module_.setFileName(modulePath_);
            const auto create = reinterpret_cast<AudioModuleCreateFunction>(module_.resolve(kAudioModuleCreateSymbol));
            if (create) out_.reset(create());
        }
    }
    if (out_) out_->Start(clip);
}

void ModuleAudioOut::Stop() {
    if (out_) out_->Stop();
}

std::unique_ptr<CuePlayer> SystemCuePlayer(const QString& modulePath) {
    // An empty path means the module file beside the program's own executable.
    const QString path = modulePath.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                                                    QLatin1String(kAudioModuleFile)
                                              : modulePath;
    return std::make_unique<WaveCuePlayer>(BuiltInCueImages(), std::make_unique<ModuleAudioOut>(path));
}

}  // namespace tolvane::ui
