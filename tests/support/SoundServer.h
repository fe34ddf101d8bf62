#pragma once
// A private PulseAudio sound server for tests: one null sink (the default), whose monitor the
// test records, in a runtime folder of its own under the system's temporary folder. No system
// daemon, no autospawn, no cookie: the socket takes anonymous clients.
//
// From construction on, this process's sound clients (the program's cue player among them) are pointed
// at the server's socket, whether the server runs or not; the environment is put back when the
// object goes. So a test can play with no server at all, start one, stop it and start it again
// at the same place.
#include <QProcess>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolvane::test {

class SoundServer {
public:
    // The null sink runs at this rate, mono, 16-bit: the cues' own format, so that what the
    // monitor records is what the clip holds.
    explicit SoundServer(int sampleRate);
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and waits until it answers; false, with the reason in error, if not.
    bool Start(std::string* error);
    // Ends the server (and any recording).
    void Stop();

    // Records the sink's monitor until StopRecording, which returns the samples recorded.
    bool StartRecording(std::string* error);
    std::vector<std::int16_t> StopRecording();

    // What the recording holds so far. The recording runs on the sink's own clock: a sample in
    // it was played before it could be read here, so its length when a cue is played is a
    // place the cue cannot have begun before.
    const std::vector<std::int16_t>& Recorded();

    // Waits, running the event loop, until heard holds for the recording so far; false when the
    // recording ran on for limitMs of its own time past the sample from without it, or ended.
    bool ListenUntil(std::size_t from, int limitMs, const std::function<bool(const std::vector<std::int16_t>&)>& heard);

    // What the server wrote to its log, for a failing test's message.
    std::string Log() const;

private:
    std::filesystem::path dir_;
    int sampleRate_;
    QProcess server_;
    QProcess recorder_;
    std::vector<std::int16_t> recorded_;           // what Recorded has read of the recording
    std::map<std::string, std::string> savedEnv_;  // "\x01" where the variable was unset
};

}  // namespace tolvane::test
