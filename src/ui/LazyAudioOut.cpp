#include "ui/LazyAudioOut.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>

#include "ui/audio/AudioModule.h"

namespace tolvane::ui {

LazyAudioOut::LazyAudioOut()
    : LazyAudioOut(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kAudioModuleFile)) {}

LazyAudioOut::LazyAudioOut(QString modulePath) : modulePath_(std::move(modulePath)) {}

LazyAudioOut::~LazyAudioOut() = default;

void LazyAudioOut::Load() {
    tried_ = true;
    // Only the module file itself: an absolute path, never a search of the library path.
    if (!modulePath_.startsWith(QLatin1Char('/')) || !QFile::exists(modulePath_)) return;
    // The module stays loaded for the life of the process: Qt Multimedia does not unload.
    void* module = dlopen(QFile::encodeName(modulePath_).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!module) return;
    const auto abi = reinterpret_cast<AudioModuleAbiFunction>(dlsym(module, kAudioModuleAbiSymbol));
    const auto create = reinterpret_cast<AudioModuleCreateFunction>(dlsym(module, kAudioModuleCreateSymbol));
    if (!abi || !create || abi() != kAudioModuleAbi) return;
    out_.reset(create());
}

void LazyAudioOut::Start(const WaveClip& clip) {
    if (!tried_) Load();
    if (out_) out_->Start(clip);
}

void LazyAudioOut::Stop() {
    if (out_) out_->Stop();
}

}  // namespace tolvane::ui
