// Wine starting in the prefix while the program writes system.reg itself: the wineserver
// loads the file once as it starts and saves what it holds when it ends, so one that loaded
// the file as it was before the write would put the old choice back. Wherever in the write
// Wine comes up, the game's stand-in must read the new choice once the wineserver has gone.
//
// A system.reg of more than 40 MB, as a prefix that has seen many installations holds, makes
// Wine's load long enough to overlap the write at every step. The Windows program is started
// from inside the write, at the step the case names, and the write goes on only once the
// program runs (the wineserver has loaded the registry) or once the wineserver has taken its
// lock (it is about to load it, or loading). In one case Wine also ends, saving what it
// loaded, between the write's rename and its end.
#include "platform/FileOps.h"
#include "platform/registry/RegWineServer.h"
#include "platform/registry/Registry.h"

#include "TempPrefix.h"
#include "Wine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <ostream>
#include <string>

namespace fs = std::filesystem;
using tolvane::platform::FileOps;
using tolvane::platform::Registry;
using tolvane::platform::RegView;
using tolvane::platform::reg::WineServerRunning;
using namespace tolvane::test;

namespace {

constexpr const char* kBattleNet = "Software\\Battle.net\\Configuration";
constexpr const char* kServerList = "Server List";
constexpr const char* kOldChoice = "192.0.2.10";
constexpr const char* kNewChoice = "198.51.100.20";
constexpr std::size_t kRegistryBytes = 41u << 20;

// Keys of an application that stores much in the registry, until the file is that large.
void GrowRegistry(const fs::path& systemReg) {
    std::string text = ReadFile(systemReg);
    const std::string data(200, 'x');
    char header[96];
    for (int key = 0; text.size() < kRegistryBytes; ++key) {
        std::snprintf(header, sizeof header, "\n[Software\\\\Bulk Data\\\\Key%05d] 1700000000\n#time=1da0000%08x\n",
                      key, key);
        text += header;
        for (int value = 0; value < 20; ++value) text += "\"Value" + std::to_string(value) + "\"=\"" + data + "\"\n";
    }
    WriteFile(systemReg, text);
}

enum class Step { TemporaryMade, HalfWritten, BeforeRename, AfterRename, AcrossRename };
using Until = RunningWindowsProgram::Until;

struct RaceCase {
    const char* label;
    Step step;
    Until until;
};
void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.label; }

// The file calls of one replacement of system.reg, starting the Windows program at one step.
class WineStartsAt : public FileOps {
public:
    WineStartsAt(const fs::path& prefix, Step step, Until until) : prefix_(prefix), step_(step), until_(until) {}

    int Open(const char* path, int flags, mode_t mode) override {
        const int fd = FileOps::Open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT)) {
            temporary_ = fd;
            if (step_ == Step::TemporaryMade) StartWine();
        }
        return fd;
    }
    ssize_t Write(int fd, const void* buffer, size_t count) override {
        if (step_ != Step::HalfWritten || fd != temporary_ || program_ || count < 2)
            return FileOps::Write(fd, buffer, count);
        const ssize_t written = FileOps::Write(fd, buffer, count / 2);  // the rest comes in the next call
        StartWine();
        return written;
    }
    int Rename(const char* from, const char* to) override {
        if (step_ == Step::BeforeRename || step_ == Step::AcrossRename) StartWine();
        const int result = FileOps::Rename(from, to);
        if (step_ == Step::AfterRename) StartWine();
        if (step_ == Step::AcrossRename) program_->Stop();  // the wineserver saves what it loaded and goes
        return result;
    }

    std::optional<RunningWindowsProgram>& program() { return program_; }

private:
    void StartWine() {
        if (program_) return;
        program_.emplace(prefix_, until_);
        EXPECT_TRUE(program_->running()) << "the Windows program did not start";
    }

    fs::path prefix_;
    Step step_;
    Until until_;
    int temporary_ = -1;
    std::optional<RunningWindowsProgram> program_;
};

class WineStartsDuringWrite : public ::testing::TestWithParam<RaceCase> {
protected:
    void SetUp() override {
        const std::string missing = WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
    }
};

TEST_P(WineStartsDuringWrite, ChoiceIsNotLost) {
    WinePrefix prefix;
    GrowRegistry(prefix.systemReg());
    {
        Registry registry(prefix.systemReg(), RegView::Bits32);
        ASSERT_TRUE(registry.OpenKey(kBattleNet, true));
        registry.WriteString(kServerList, kOldChoice);
    }
    ASSERT_FALSE(WineServerRunning(prefix.root()));

    WineStartsAt ops(prefix.root(), GetParam().step, GetParam().until);
    {
        Registry registry(prefix.systemReg(), RegView::Bits32, ops);
        ASSERT_TRUE(registry.OpenKey(kBattleNet, true));
        EXPECT_NO_THROW(registry.WriteString(kServerList, kNewChoice));
    }
    ASSERT_TRUE(ops.program()) << "the write never reached the step";
    ops.program()->Stop();  // the wineserver saves the registry it holds and goes
    ASSERT_FALSE(WineServerRunning(prefix.root()));

    const std::optional<GameRead> read = ReadAsTheGame(prefix.root());
    ASSERT_TRUE(read) << "the game's stand-in gave no answer";
    EXPECT_EQ(read->Text(), kNewChoice);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, WineStartsDuringWrite,
    ::testing::Values(RaceCase{"TemporaryMadeProgramRuns", Step::TemporaryMade, Until::ProgramRunning},
                      RaceCase{"TemporaryMadeServerStarts", Step::TemporaryMade, Until::WineServerStarted},
                      RaceCase{"HalfWrittenProgramRuns", Step::HalfWritten, Until::ProgramRunning},
                      RaceCase{"HalfWrittenServerStarts", Step::HalfWritten, Until::WineServerStarted},
                      RaceCase{"BeforeRenameProgramRuns", Step::BeforeRename, Until::ProgramRunning},
                      RaceCase{"BeforeRenameServerStarts", Step::BeforeRename, Until::WineServerStarted},
                      RaceCase{"AfterRenameProgramRuns", Step::AfterRename, Until::ProgramRunning},
                      RaceCase{"AfterRenameServerStarts", Step::AfterRename, Until::WineServerStarted},
                      RaceCase{"ProgramRunsAcrossRename", Step::AcrossRename, Until::ProgramRunning}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
