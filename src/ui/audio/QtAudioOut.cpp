/*
 * Plays each clip through a Qt audio sink on the default output device. The sink is kept while
 * clips share a format and rebuilt when the format changes. The sink reads from an in-memory
 * buffer holding the clip's samples, and Stop halts the sink and closes that buffer.
 */
#include "ui/audio/QtAudioOut.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QMediaDevices>

namespace tolvane::ui {

QtAudioOut::QtAudioOut() = default;

QtAudioOut::~QtAudioOut() { Stop(); }

void QtAudioOut::Stop() {
    if (sink_) sink_->stop();
    buffer_.close();
}

void QtAudioOut::Start(const WaveClip& clip) {
    QAudioFormat format;
    format.setSampleRate(clip.sampleRate);
    format.setChannelCount(clip.channels);
    format.setSampleFormat(clip.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
    if (!sink_ || format != format_) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        // With no output device the clip stays silent, and any earlier sink and format are left as
        // they were.
        if (device.isNull()) return;
        sink_ = std::make_unique<QAudioSink>(device, format);
        format_ = format;
    }
    buffer_.close();
    buffer_.setData(clip.samples);
    if (!buffer_.open(QIODevice::ReadOnly)) return;
    sink_->start(&buffer_);
}

}  // namespace tolvane::ui
