// The cues as they come out of a real sound server: a private PulseAudio with a null sink,
// whose monitor is recorded while the program's cue player plays; each recorded sound is
// identified against the three clips.
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "CueClips.h"
#include "HeardClips.h"
#include "SoundServer.h"
#include "ui/ModuleAudioOut.h"

namespace tolvane::ui {
namespace {

using test::HeardClip;
using test::IdentifyClips;
using test::Samples;

constexpr int kRate = test::kCueRate;

// The identification itself, on recordings put together from the clips: what it reports is
// what the sound tests below judge by.
constexpr std::size_t kEnd = static_cast<std::size_t>(-1);

struct Piece {
    int clip;              // -1: silence; -2: a sound that is none of the clips
    std::size_t from, to;  // samples of the clip (or of silence or noise); kEnd: to the clip's end
    double gain = 1;
};

struct IdentifyCase {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::string> expected;  // as Describe tells them, without times and correlation
};

void PrintTo(const IdentifyCase& c, std::ostream* os) { *os << c.name; }

class Identify : public ::testing::TestWithParam<IdentifyCase> {};

TEST_P(Identify, TellsEachClipWholeCutOrWithItsBeginningLost) {
    const std::vector<Samples> clips = test::CueClips();
    Samples recording;
    unsigned noise = 1;
    for (const Piece& piece : GetParam().pieces) {
        const std::size_t to = piece.to == kEnd ? clips[static_cast<std::size_t>(piece.clip)].size() : piece.to;
        for (std::size_t i = piece.from; i < to; ++i) {
            noise = noise * 1103515245u + 12345u;
            const double v = piece.clip == -1   ? 0
                             : piece.clip == -2 ? double(int(noise >> 16 & 0x3fff) - 0x2000)
                                                : clips[static_cast<std::size_t>(piece.clip)][i] * piece.gain;
            recording.push_back(static_cast<std::int16_t>(v));
        }
    }
    std::vector<std::string> told;
    for (const HeardClip& h : IdentifyClips(recording, clips)) {
        std::string line = test::Describe({h}, test::kCueNames, kRate);
        line = line.substr(line.find(": ") + 2);
        told.push_back(line.substr(0, line.find(" (correlation")));
    }
    EXPECT_EQ(told, GetParam().expected);
}

constexpr std::size_t kMs = kRate / 1000;  // samples in a millisecond, near enough
constexpr int kH = 0, kC = 1, kE = 2, kSilence = -1, kNoise = -2;

INSTANTIATE_TEST_SUITE_P(
    Recordings, Identify,
    ::testing::Values(
        IdentifyCase{"WholeClipsApart",
                     {{kSilence, 0, 100}, {kH, 0, kEnd}, {kSilence, 0, 900}, {kE, 0, kEnd}, {kSilence, 0, 500}},
                     {"mouse-over whole", "error whole"}},
        IdentifyCase{"CutWhereTheNextBegins",
                     {{kE, 0, 50 * kMs}, {kC, 0, kEnd}, {kE, 0, 120 * kMs}, {kE, 0, kEnd}},
                     {"error cut after 49 ms", "button-click whole", "error cut after 119 ms", "error whole"}},
        IdentifyCase{"BeginningLost",
                     {{kSilence, 0, 300}, {kC, 10 * kMs, kEnd}},
                     {"button-click from 9 to 243 ms (its beginning lost)"}},
        IdentifyCase{"DropoutInTheMiddle",
                     {{kE, 0, 100 * kMs}, {kSilence, 0, 5 * kMs}, {kE, 105 * kMs, kEnd}},
                     {"error cut after 99 ms", "error from 104 to 265 ms (its beginning lost)"}},
        IdentifyCase{"AtHalfVolume",
                     {{kH, 0, kEnd, 0.5}, {kSilence, 0, 300}, {kE, 0, kEnd, 0.5}},
                     {"mouse-over whole", "error whole"}},
        IdentifyCase{"NoiseIsNoClip",
                     {{kH, 0, kEnd}, {kSilence, 0, 300}, {kNoise, 0, 2000}},
                     {"mouse-over whole", "a sound that is none of the clips"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One cue of a series, and when the next comes: in the same turn of the event loop (0, as when
// one handler plays two cues), or once the recording holds that many milliseconds of the
// sound from where this cue began. The time is the recording's own: how fast the machine is
// changes only how late the next cue comes after that, never how early.
struct Step {
    Cue cue;
    int thenMs;
};
constexpr int kSameTurn = 0;

// The series: every cue whole on its own, then the successions that cut one cue with the next.
std::vector<Step> Series() {
    const Cue h = Cue::MouseOver, c = Cue::ButtonClick, e = Cue::Error;
    return {
        {h, 80},  {c, 320}, {e, 340},            // each whole
        {h, 20},  {e, 340},                      // an error right after a hover
        {h, 40},  {c, 320},                      // a click right after a hover
        {e, 0},   {e, 340},                      // the double error of one handler
        {e, 300}, {e, 340},                      // two errors back to back
        {e, 120}, {e, 90},  {e, 60},  {e, 340},  // errors in quick succession
        {c, 150}, {e, 340},                      // a click cut by an error
        {e, 100}, {c, 320},                      // an error cut by a click
        {h, 30},  {h, 30},  {h, 30},  {e, 340},  // hover after hover
        {c, 60},  {h, 25},  {e, 200}, {h, 20},  {e, 340},
        {e, 40},  {e, 40},  {e, 40},  {e, 40},  {e, 340},  // errors as fast as a finger goes
        {h, 20},  {e, 0},   {e, 340},                      // a hover, then a handler's double error
        {c, 320}, {h, 80},  {c, 100}, {e, 280}, {h, 60},
        {e, 340}, {e, 0},   {e, 300}, {e, 0},   {e, 340},
    };
}

// How far the sample positions of the identification may stray: one block it follows a clip by.
constexpr std::size_t kSlack = 32;
// How much of a sound the identification needs to tell which clip it is.
constexpr std::size_t kToTell = 300;
// How long, of the recording's time, a cue may take to be heard at all before the test gives up.
constexpr int kNeverHeardMs = 10000;

class CueSound : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
    }

    // Plays the series; playedAt: how much the recording held as each cue was played.
    std::vector<HeardClip> Record(const std::vector<Step>& steps, std::vector<std::size_t>* playedAt) {
        std::string error;
        EXPECT_TRUE(server.StartRecording(&error)) << error;
        std::size_t before = 0;  // where the sound before began
        for (const Step& step : steps) {
            const std::size_t played = server.Recorded().size();
            playedAt->push_back(played);
            player->PlayCue(step.cue);
            if (step.thenMs == kSameTurn) continue;
            // This cue's sound: the last one heard, begun where it was played or later (before
            // it there may be a moment of a cue played in the same turn).
            const std::size_t wait =
                std::max<std::size_t>(static_cast<std::size_t>(step.thenMs) * kRate / 1000, kToTell);
            std::size_t begun = 0;
            const bool heard = server.ListenUntil(played, kNeverHeardMs, [&](const Samples& recording) {
                const Samples since(recording.begin() + static_cast<std::ptrdiff_t>(before), recording.end());
                const std::vector<HeardClip> sounds = IdentifyClips(since, clips);
                if (sounds.empty()) return false;
                const HeardClip& last = sounds.back();
                if (before + last.at < played || last.clip != static_cast<int>(step.cue) || last.from != 0)
                    return false;
                begun = before + last.at;
                return recording.size() >= begun + wait;
            });
            if (!heard) {
                ADD_FAILURE() << "cue " << playedAt->size() << " was never heard:\n"
                              << test::Describe(IdentifyClips(server.StopRecording(), clips), test::kCueNames, kRate);
                return {};
            }
            before = begun;
        }
        return IdentifyClips(server.StopRecording(), clips);
    }

    const std::vector<Samples> clips = test::CueClips();
    test::SoundServer server{kRate};
    std::unique_ptr<CuePlayer> player = SystemCuePlayer(QStringLiteral(TOLVANE_AUDIO_MODULE));
};

TEST_F(CueSound, EveryCueIsHeardWholeOrCutOffWhereTheNextBegins) {
    const std::vector<Step> steps = Series();
    std::vector<std::size_t> playedAt;
    const std::vector<HeardClip> heard = Record(steps, &playedAt);
    ASSERT_FALSE(HasFailure());
    const std::string got = "heard:\n" + test::Describe(heard, test::kCueNames, kRate) + server.Log();

    // Each sound against the cue it was played for, in order: it begins where the cue was
    // played or later, from the clip's beginning, and ends before the next sound begins.
    std::size_t j = 0;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("cue " + std::to_string(i + 1) + " of " + std::to_string(steps.size()));
        const int clip = static_cast<int>(steps[i].cue);
        const bool sameTurn = steps[i].thenMs == kSameTurn && i + 1 < steps.size();
        if (sameTurn) {
            // Cut before it could start; or, when the machine held up the player between the
            // two, heard for a moment and cut where the next begins.
            const bool glimpse = j + 1 < heard.size() && heard[j].clip == clip && heard[j].CutOff() &&
                                 heard[j + 1].clip == static_cast<int>(steps[i + 1].cue) && heard[j + 1].whole;
            if (!glimpse) continue;
        }
        ASSERT_LT(j, heard.size()) << got;
        const HeardClip& h = heard[j];
        ASSERT_EQ(h.clip, clip) << got;
        EXPECT_EQ(h.from, 0u) << got;
        EXPECT_GE(h.at + kSlack, playedAt[i]) << got;
        const std::size_t end = h.at + h.length;
        if (j + 1 < heard.size()) {
            EXPECT_LE(end, heard[j + 1].at + kSlack) << got;
        }
        const std::size_t waited = static_cast<std::size_t>(steps[i].thenMs) * kRate / 1000;
        if (i + 1 == steps.size() || (!sameTurn && waited >= clips[static_cast<std::size_t>(clip)].size())) {
            // The next came only once the recording held all of it.
            EXPECT_TRUE(h.whole) << got;
        } else if (!h.whole) {
            // Cut no sooner than the next cue was played. Whether it is cut at all depends on
            // how soon after that the sound server took the next one; a busy machine may leave
            // it whole.
            EXPECT_GE(end + kSlack, playedAt[i + 1]) << got;
        }
        ++j;
    }
    // Nothing else: in particular no cue played in the same turn as the next heard whole, as
    // a cue held back until the one before it ended would be.
    EXPECT_EQ(j, heard.size()) << "sounds nobody played\n" << got;
}

// Plays the error cue until it is heard whole and alone, at most 25 times; a try that the
// recording holds a second of without it counts as silent. How many tries that took, or 0
// when it never was.
int TriesUntilHeard(test::SoundServer& server, CuePlayer& player, const std::vector<Samples>& clips) {
    for (int tries = 1; tries <= 25; ++tries) {
        std::string error;
        if (!server.StartRecording(&error)) return 0;
        const std::size_t played = server.Recorded().size();
        player.PlayCue(Cue::Error);
        const bool heard = server.ListenUntil(played, 1000, [&clips](const Samples& recording) {
            const std::vector<HeardClip> heard = IdentifyClips(recording, clips);
            return heard.size() == 1 && heard[0].clip == static_cast<int>(Cue::Error) && heard[0].whole;
        });
        server.StopRecording();
        if (heard) return tries;
    }
    return 0;
}

TEST(CueSoundServer, CuesAreSilentWithoutAServerAndHeardAgainOnceOneRuns) {
    const std::vector<Samples> clips = test::CueClips();
    test::SoundServer server{kRate};
    const std::unique_ptr<CuePlayer> player = SystemCuePlayer(QStringLiteral(TOLVANE_AUDIO_MODULE));
    // No server at all: every cue is silent and returns.
    for (Cue cue : {Cue::MouseOver, Cue::ButtonClick, Cue::Error, Cue::Error}) {
        player->PlayCue(cue);
        QTest::qWait(50);
    }
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;
    EXPECT_GT(TriesUntilHeard(server, *player, clips), 0) << server.Log();

    // The server goes away in the middle of a cue, and cues go on being played without it.
    player->PlayCue(Cue::Error);
    QTest::qWait(50);
    server.Stop();
    for (Cue cue : {Cue::MouseOver, Cue::ButtonClick, Cue::Error}) {
        player->PlayCue(cue);
        QTest::qWait(100);
    }
    ASSERT_TRUE(server.Start(&error)) << error;
    EXPECT_GT(TriesUntilHeard(server, *player, clips), 0) << server.Log();
}

}  // namespace
}  // namespace tolvane::ui
