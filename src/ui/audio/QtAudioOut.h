#pragma once
// The system's sound output through Qt Multimedia. Silent where there is no output device.
// Built into the audio module (AudioModule.cpp), which the program loads on its first cue.
#include <QBuffer>
#include <QAudioFormat>
#include <memory>

#include "ui/WaveCuePlayer.h"

class QAudioSink;

namespace tolvane::ui {

class QtAudioOut : public AudioOut {
public:
    QtAudioOut();
    ~QtAudioOut() override;
    void Start(const WaveClip& clip) override;
    void Stop() override;

private:
    std::unique_ptr<QAudioSink> sink_;
    QAudioFormat format_;
    QBuffer buffer_;
};

}  // namespace tolvane::ui
