// The cues as they come out of a real sound server: a private PulseAudio with a null sink,
// whose monitor is recorded while the program's cue player plays; each recorded sound is
// identified against the three clips.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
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
using Clock = std::chrono::steady_clock;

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

// One cue of a series, and how long to wait before the next; 0: the next comes in the same
// turn of the event loop, as when one handler plays two cues.
struct Step {
    Cue cue;
    int thenMs;
};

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

// Whether a cue was heard as it should have been, judged from when each cue was really played.
struct Expected {
    int clip;
    bool whole;   // heard to its end
    bool either;  // played so close to the clip's end that whole or cut are both right
};

class CueSound : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(server.Start(&error)) << error;
    }

    std::vector<HeardClip> Record(const std::vector<Step>& steps, std::vector<double>* playedAtMs) {
        std::string error;
        EXPECT_TRUE(server.StartRecording(&error)) << error;
        const auto begin = Clock::now();
        for (const Step& step : steps) {
            playedAtMs->push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            player->PlayCue(step.cue);
            if (step.thenMs) QTest::qWait(step.thenMs);
        }
        QTest::qWait(300);  // the last one to its end, and into the recording
        return IdentifyClips(server.StopRecording(), clips);
    }

    const std::vector<Samples> clips = test::CueClips();
    test::SoundServer server{kRate};
    std::unique_ptr<CuePlayer> player = SystemCuePlayer(QStringLiteral(TOLVANE_AUDIO_MODULE));
};

TEST_F(CueSound, EveryCueIsHeardWholeOrCutOffWhereTheNextBegins) {
    const std::vector<Step> steps = Series();
    std::vector<double> at;
    const std::vector<HeardClip> heard = Record(steps, &at);
    const std::string got = "heard:\n" + test::Describe(heard, test::kCueNames, kRate) + server.Log();

    // What should have been heard: a cue played in the same turn as the next is cut before it
    // starts; one followed sooner than its length is cut where the next begins.
    std::vector<Expected> expected;
    std::vector<double> expectedAt;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const int clip = static_cast<int>(steps[i].cue);
        const double lengthMs = double(clips[static_cast<std::size_t>(clip)].size()) * 1000 / kRate;
        const double gap = i + 1 < steps.size() ? at[i + 1] - at[i] : 1e9;
        if (steps[i].thenMs == 0 && i + 1 < steps.size()) continue;
        expected.push_back({clip, gap >= lengthMs, std::abs(gap - lengthMs) < 25});
        expectedAt.push_back(at[i]);
    }

    ASSERT_EQ(heard.size(), expected.size()) << got;
    for (std::size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE("sound " + std::to_string(i + 1) + " of " + std::to_string(heard.size()));
        const HeardClip& h = heard[i];
        ASSERT_EQ(h.clip, expected[i].clip) << got;
        EXPECT_EQ(h.from, 0u) << got;
        if (!expected[i].either) {
            EXPECT_EQ(h.whole, expected[i].whole) << got;
        }
        if (i + 1 == heard.size()) continue;
        const HeardClip& next = heard[i + 1];
        // It starts when it was played, counted from the sound before.
        EXPECT_NEAR(double(next.at - h.at) * 1000 / kRate, expectedAt[i + 1] - expectedAt[i], 40) << got;
        // A cut sound stops where the next begins.
        if (!h.whole) {
            EXPECT_NEAR((double(next.at) - double(h.at + h.length)) * 1000 / kRate, 0, 40) << got;
        }
    }
}

// Plays the error cue until it is heard whole and alone, for at most about ten seconds; how
// many tries that took, or 0 when it never was.
int TriesUntilHeard(test::SoundServer& server, CuePlayer& player, const std::vector<Samples>& clips) {
    for (int tries = 1; tries <= 25; ++tries) {
        std::string error;
        if (!server.StartRecording(&error)) return 0;
        player.PlayCue(Cue::Error);
        QTest::qWait(400);
        const std::vector<HeardClip> heard = IdentifyClips(server.StopRecording(), clips);
        if (heard.size() == 1 && heard[0].clip == static_cast<int>(Cue::Error) && heard[0].whole) return tries;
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
