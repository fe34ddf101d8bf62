#include "SoundServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>

#include "TempPrefix.h"

namespace tolvane::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kUnset = "\x01";
// How long a step that should take a moment may take before the test counts it as hung.
constexpr int kHangMs = 60000;

QString Q(const fs::path& p) { return QString::fromStdString(p.string()); }

}  // namespace

SoundServer::SoundServer(int sampleRate) : dir_(MakeTempDir("sound")), sampleRate_(sampleRate) {
    fs::create_directories(dir_ / "runtime");
    fs::create_directories(dir_ / "state");
    // The sink renders without rewinds: a new stream then starts at the next block the sink
    // renders instead of being mixed into blocks rendered already, which the monitor has
    // handed on and could not take back; so the recording is exactly what was played.
    WriteFile(dir_ / "server.pa",
              "load-module module-null-sink sink_name=tolvane_test norewinds=1 format=s16le channels=1 rate=" +
                  std::to_string(sampleRate) +
                  "\n"
                  "set-default-sink tolvane_test\n"
                  "load-module module-native-protocol-unix auth-anonymous=1 socket=" +
                  (dir_ / "native").string() + "\n");
    // No client of this process may start a server of its own when ours is not there.
    WriteFile(dir_ / "client.conf", "autospawn = no\n");
    const std::map<std::string, std::string> env{
        {"PULSE_SERVER", "unix:" + (dir_ / "native").string()},
        {"PULSE_CLIENTCONFIG", (dir_ / "client.conf").string()},
        {"PULSE_COOKIE", (dir_ / "cookie").string()},
    };
    for (const auto& [name, value] : env) {
        const char* old = std::getenv(name.c_str());
        savedEnv_[name] = old ? old : kUnset;
        setenv(name.c_str(), value.c_str(), 1);
    }
}

SoundServer::~SoundServer() {
    Stop();
    for (const auto& [name, value] : savedEnv_) {
        if (value == kUnset) unsetenv(name.c_str());
        else setenv(name.c_str(), value.c_str(), 1);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

bool SoundServer::Start(std::string* error) {
    if (server_.state() != QProcess::NotRunning) return true;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Everything the server keeps or looks for lives in the test's folder.
    env.insert(QStringLiteral("HOME"), Q(dir_));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), Q(dir_ / "runtime"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), Q(dir_ / "runtime"));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), Q(dir_ / "state"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(dir_ / "config"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    server_.setProcessEnvironment(env);
    server_.setProcessChannelMode(QProcess::MergedChannels);
    server_.setStandardOutputFile(Q(dir_ / "server.log"));
    // -n: none of the system's start-up script, only ours. As root the server warns and goes
    // on (--system=false keeps it a per-user server).
    server_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("--daemonize=no"), QStringLiteral("--system=false"),
                   QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                   QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
                   QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"), QStringLiteral("-n"),
                   QStringLiteral("-F"), Q(dir_ / "server.pa")});
    if (!server_.waitForStarted(kHangMs)) {
        *error = "pulseaudio did not start: " + server_.errorString().toStdString();
        return false;
    }
    // Ready once a client can ask it something. The limit only keeps a server that never
    // answers from holding the test up for ever.
    for (QDeadlineTimer limit(kHangMs); !limit.hasExpired();) {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.waitForFinished(kHangMs) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
            return true;
        if (server_.state() == QProcess::NotRunning) break;
        QThread::msleep(50);
    }
    *error = "pulseaudio did not answer:\n" + Log();
    Stop();
    return false;
}

void SoundServer::Stop() {
    for (QProcess* p : {&recorder_, &server_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

bool SoundServer::StartRecording(std::string* error) {
    const fs::path file = dir_ / "recording.raw";
    fs::remove(file);
    recorded_.clear();
    recorder_.setStandardOutputFile(Q(file));
    recorder_.setStandardErrorFile(Q(dir_ / "recorder.log"));
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=tolvane_test.monitor"), QStringLiteral("--raw"),
                     QStringLiteral("--format=s16le"), QStringLiteral("--channels=1"),
                     QStringLiteral("--rate=%1").arg(sampleRate_), QStringLiteral("--latency-msec=10")});
    if (!recorder_.waitForStarted(kHangMs)) {
        *error = "parec did not start: " + recorder_.errorString().toStdString();
        return false;
    }
    // The monitor of a running null sink delivers silence when nothing plays: recording has
    // begun once the first samples are in the file.
    for (QDeadlineTimer limit(kHangMs); !limit.hasExpired();) {
        std::error_code ec;
        if (fs::exists(file, ec) && fs::file_size(file, ec) > 0) return true;
        if (recorder_.state() == QProcess::NotRunning) break;
        QThread::msleep(10);
    }
    *error = "parec recorded nothing: " + ReadFile(dir_ / "recorder.log");
    return false;
}

std::vector<std::int16_t> SoundServer::StopRecording() {
    if (recorder_.state() != QProcess::NotRunning) {
        recorder_.terminate();
        recorder_.waitForFinished(5000);
    }
    const std::string bytes = ReadFile(dir_ / "recording.raw");
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                               (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return samples;
}

const std::vector<std::int16_t>& SoundServer::Recorded() {
    std::ifstream in(dir_ / "recording.raw", std::ios::binary);
    in.seekg(static_cast<std::streamoff>(recorded_.size() * 2));
    // Whole samples only: the recorder may be in the middle of writing one.
    char pair[2];
    while (in.read(pair, 2))
        recorded_.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(pair[0]) |
                                                      (static_cast<unsigned char>(pair[1]) << 8)));
    return recorded_;
}

bool SoundServer::ListenUntil(std::size_t from, int limitMs,
                              const std::function<bool(const std::vector<std::int16_t>&)>& heard) {
    const std::size_t limit = from + static_cast<std::size_t>(limitMs) * static_cast<std::size_t>(sampleRate_) / 1000;
    for (;;) {
        const std::vector<std::int16_t>& so = Recorded();
        if (heard(so)) return true;
        if (so.size() > limit || recorder_.state() == QProcess::NotRunning) return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
}

std::string SoundServer::Log() const {
    std::error_code ec;
    return fs::exists(dir_ / "server.log", ec) ? ReadFile(dir_ / "server.log") : std::string();
}

}  // namespace tolvane::test
