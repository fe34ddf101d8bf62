#include "ui/audio/PulseAudioOut.h"

#include <pulse/pulseaudio.h>

#include <QByteArray>
#include <algorithm>

namespace tolvane::ui {

// Everything here that the server's thread touches is guarded by that thread's lock: the
// callbacks run with it held, and the window's thread takes it around each call.
struct PulseAudioOut::Connection {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // The clip waiting for its stream to be ready (or for the connection, when it was made
    // just now for this clip).
    pa_sample_spec sampleFormat{};
    QByteArray samples;
    bool waiting = false;

    Connection() {
        loop = pa_threaded_mainloop_new();
        if (loop && pa_threaded_mainloop_start(loop) != 0) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
    }

    ~Connection() {
        if (!loop) return;
        pa_threaded_mainloop_lock(loop);
        CloseStream();
        CloseContext();
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    void Play(const pa_sample_spec& clipFormat, const QByteArray& clipSamples) {
        CloseStream();
        sampleFormat = clipFormat;
        samples = clipSamples;
        waiting = true;
        const pa_context_state_t state = context ? pa_context_get_state(context) : PA_CONTEXT_FAILED;
        if (state == PA_CONTEXT_READY) OpenStream();
        else if (!PA_CONTEXT_IS_GOOD(state)) Connect();  // the stream opens once the connection is ready
    }

    // A new connection in place of one that failed, ended or never was.
    void Connect() {
        CloseContext();
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Tolvane");
        if (!context) return;
        pa_context_set_state_callback(context, &Connection::ContextChanged, this);
        // The user's server, wherever the user's settings say it is. Never one started for
        // the occasion: that would hold up the window for as long as it takes.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) waiting = false;
    }

    void OpenStream() {
        waiting = false;
        stream = pa_stream_new(context, "Sound cue", &sampleFormat, nullptr);
        if (!stream) return;
        pa_stream_set_state_callback(stream, &Connection::StreamChanged, this);
        // A short buffer on the server's side, so that a cut-off is heard where it is made;
        // playback starts as soon as the whole clip (or that much of it) is there.
        const auto bytes = static_cast<std::uint32_t>(samples.size());
        const auto target = static_cast<std::uint32_t>(pa_usec_to_bytes(40 * 1000, &sampleFormat));
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = target;
        attr.prebuf = std::min(bytes, target);
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            CloseStream();
    }

    void CloseContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    void CloseStream() {
        waiting = false;
        if (!stream) return;
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_disconnect(stream);
        pa_stream_unref(stream);
        stream = nullptr;
    }

    static void ContextChanged(pa_context* context, void* self) {
        auto* c = static_cast<Connection*>(self);
        if (pa_context_get_state(context) == PA_CONTEXT_READY && c->waiting) c->OpenStream();
    }

    static void StreamChanged(pa_stream* stream, void* self) {
        auto* c = static_cast<Connection*>(self);
        // The whole clip at once: the server holds it and plays it to its end by itself.
        if (pa_stream_get_state(stream) == PA_STREAM_READY)
            pa_stream_write(stream, c->samples.constData(), static_cast<std::size_t>(c->samples.size()), nullptr, 0,
                            PA_SEEK_RELATIVE);
    }
};

PulseAudioOut::PulseAudioOut() = default;

PulseAudioOut::~PulseAudioOut() = default;

void PulseAudioOut::Start(const WaveClip& clip) {
    pa_sample_spec sampleFormat;
    sampleFormat.format = clip.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
    sampleFormat.rate = static_cast<std::uint32_t>(clip.sampleRate);
    sampleFormat.channels = static_cast<std::uint8_t>(clip.channels);
    if (!pa_sample_spec_valid(&sampleFormat) || clip.samples.isEmpty()) return;
    if (!connection_) connection_ = std::make_unique<Connection>();
    if (!connection_->loop) return;
    pa_threaded_mainloop_lock(connection_->loop);
    connection_->Play(sampleFormat, clip.samples);
    pa_threaded_mainloop_unlock(connection_->loop);
}

void PulseAudioOut::Stop() {
    if (!connection_ || !connection_->loop) return;
    pa_threaded_mainloop_lock(connection_->loop);
    connection_->CloseStream();
    pa_threaded_mainloop_unlock(connection_->loop);
}

}  // namespace tolvane::ui
