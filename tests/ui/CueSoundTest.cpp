// The cues as they come out of a real sound server: a private PulseAudio with a null sink,
// whose monitor is recorded while the program's cue player plays; each recorded sound is
// identified against the three clips.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "HeardClips.h"
#include "SoundServer.h"
#include "ui/PulseAudioOut.h"
#include "ui/WaveClip.h"
#include "ui/WaveCuePlayer.h"

namespace tolvane::ui {
namespace {

using test::HeardClip;
using test::IdentifyClips;
using test::Samples;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
const std::vector<std::string> kNames{"mouse-over", "button-click", "error"};

std::vector<Samples> ClipSamples() {
    const CueImages images = BuiltInCueImages();
    std::vector<Samples> clips;
    for (const QByteArray& image : {images.mouseOver, images.buttonClick, images.error}) {
        const WaveClip clip = ParseWave(image);
        const auto* p = reinterpret_cast<const unsigned char*>(clip.samples.constData());
        Samples s(static_cast<std::size_t>(clip.samples.size() / 2));
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::int16_t>(p[2 * i] | (p[2 * i + 1] << 8));
        clips.push_back(std::move(s));
    }
    return clips;
}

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
        {h, 80},  {c, 320}, {e, 340},              // each whole
        {h, 20},  {e, 340},                        // an error right after a hover
        {h, 40},  {c, 320},                        // a click right after a hover
        {e, 0},   {e, 340},                        // the double error of one handler
        {e, 300}, {e, 340},                        // two errors back to back
        {e, 120}, {e, 90},  {e, 60},  {e, 340},    // errors in quick succession
        {c, 150}, {e, 340},                        // a click cut by an error
        {e, 100}, {c, 320},                        // an error cut by a click
        {h, 30},  {h, 30},  {h, 30},  {e, 340},    // hover after hover
        {c, 60},  {h, 25},  {e, 200}, {h, 20},  {e, 340},
        {e, 40},  {e, 40},  {e, 40},  {e, 40},  {e, 340},  // errors as fast as a finger goes
        {h, 20},  {e, 0},   {e, 340},              // a hover, then a handler's double error
        {c, 320}, {h, 80},  {c, 100}, {e, 280}, {h, 60}, {e, 340},
        {e, 0},   {e, 300}, {e, 0},   {e, 340},
    };
}

// Whether a cue was heard as it should have been, judged from when each cue was really played.
struct Expected {
    int clip;
    bool whole;      // heard to its end
    bool either;     // played so close to the clip's end that whole or cut are both right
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

    const std::vector<Samples> clips = ClipSamples();
    test::SoundServer server{kRate};
    std::unique_ptr<CuePlayer> player = SystemCuePlayer();
};

TEST_F(CueSound, EveryCueIsHeardWholeOrCutOffWhereTheNextBegins) {
    const std::vector<Step> steps = Series();
    ASSERT_GE(steps.size(), 40u);
    std::vector<double> at;
    const std::vector<HeardClip> heard = Record(steps, &at);
    const std::string got = "heard:\n" + test::Describe(heard, kNames, kRate) + server.Log();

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
    const std::vector<Samples> clips = ClipSamples();
    test::SoundServer server{kRate};
    const std::unique_ptr<CuePlayer> player = SystemCuePlayer();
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
