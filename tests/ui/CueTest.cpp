// The sound cues: the clips the program carries, and how playing one cuts off the last.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QTemporaryFile>
#include <memory>
#include <string>
#include <vector>

#include "RecordingAudioOut.h"
#include "ui/ModuleAudioOut.h"
#include "ui/WaveClip.h"
#include "ui/WaveCuePlayer.h"

namespace tolvane::ui {
namespace {

struct ClipCase {
    Cue cue;
    qsizetype fileSize;
    qsizetype sampleBytes;
};

// Anything that is neither MouseOver nor ButtonClick is named "Error", so the three cases print as
// the three cue names.
const char* CueName(Cue cue) {
    return cue == Cue::MouseOver ? "MouseOver" : cue == Cue::ButtonClick ? "ButtonClick" : "Error";
}

void PrintTo(const ClipCase& c, std::ostream* os) { *os << CueName(c.cue); }

class BuiltInClip : public ::testing::TestWithParam<ClipCase> {};

TEST_P(BuiltInClip, IsMono16BitPcmAt22050HzOfTheStatedSize) {
    const CueImages images = BuiltInCueImages();
    // The image is picked by the cue's underlying value, so this list must stay in the order
    // mouseOver, buttonClick, error to match the Cue values 0, 1 and 2.
    const QByteArray image = std::vector<QByteArray>{images.mouseOver, images.buttonClick,
                                                     images.error}[static_cast<std::size_t>(GetParam().cue)];
    EXPECT_EQ(image.size(), GetParam().fileSize);
    const WaveClip clip = ParseWave(image);
    EXPECT_TRUE(clip.Playable());
    EXPECT_EQ(clip.sampleRate, 22050);
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.bitsPerSample, 16);
    // The count is in bytes, not samples: mono 16-bit data of 594 bytes holds 297 samples, about
    // 13.5 ms at 22050 Hz.
    EXPECT_EQ(clip.samples.size(), GetParam().sampleBytes);
    // Not silence.
    EXPECT_NE(clip.samples.count('\0'), clip.samples.size());
}

// fileSize is the whole image and sampleBytes only its sample data, so for MouseOver 2706 − 594 =
// 2112 bytes lie outside the samples.
INSTANTIATE_TEST_SUITE_P(Cues, BuiltInClip,
                         ::testing::Values(ClipCase{Cue::MouseOver, 2706, 594},
                                           ClipCase{Cue::ButtonClick, 10926, 10748},
                                           ClipCase{Cue::Error, 11878, 11690}),
                         [](const auto& info) { return std::string(CueName(info.param.cue)); });

TEST(ParseWave, RefusesWhatIsNotPlayablePcm) {
    const QByteArray good = BuiltInCueImages().mouseOver;
    QByteArray compressed = good;
    compressed[20] = 2;  // format tag 2: not PCM
    QByteArray wrongMagic = good;
    wrongMagic[0] = 'X';
    // The four cases are an empty image, one cut to 40 bytes, a non-PCM format tag and a broken
    // magic, and none may parse as playable.
    for (const QByteArray& image : {QByteArray(), good.left(40), compressed, wrongMagic})
        EXPECT_FALSE(ParseWave(image).Playable());
}

TEST(WaveCuePlayer, ANewCueStopsTheOneBeforeAndACueWithNoBytesIsSilent) {
    std::vector<std::string> log;
    CueImages images = BuiltInCueImages();
    images.error.clear();
    WaveCuePlayer player(images, std::make_unique<test::RecordingAudioOut>(&log));
    player.PlayCue(Cue::ButtonClick);
    player.PlayCue(Cue::MouseOver);
    player.PlayCue(Cue::Error);
    // Every PlayCue first stops the output; a cue with samples then starts with its byte count,
    // while the cleared error image leaves only the stop, so the click is still cut off.
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "start 10748", "stop", "start 594", "stop"}));
}

// The program's output loads the audio module on its first clip and plays through it from
// then on; without a usable module every cue is silent and nothing fails.
struct ModuleCase {
    const char* name;
    QString path;  // null: a file that is not a shared object
    bool loads;
};

void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }

class ModuleAudioOutLoad : public ::testing::TestWithParam<ModuleCase> {};

TEST_P(ModuleAudioOutLoad, OnTheFirstClipOnly) {
    // QTemporaryFile replaces the XXXXXX and keeps the .so ending, so the file is named like a
    // module but holds plain text.
    QTemporaryFile notAModule(QDir::tempPath() + QStringLiteral("/tolvane-audio-XXXXXX.so"));
    ASSERT_TRUE(notAModule.open());
    notAModule.write("not a shared object");
    notAModule.flush();
    // A null path in the case selects this temporary file.
    auto out = std::make_unique<ModuleAudioOut>(GetParam().path.isNull() ? notAModule.fileName() : GetParam().path);
    ModuleAudioOut& module = *out;
    WaveCuePlayer player(BuiltInCueImages(), std::move(out));
    // Building the output and the player loads nothing; only the first clip played makes the
    // attempt.
    EXPECT_FALSE(module.Tried());
    player.PlayCue(Cue::ButtonClick);
    player.PlayCue(Cue::Error);
    EXPECT_TRUE(module.Tried());
    // Only the built module loads; the bare relative name, the missing path and the plain-text
    // file all leave the cues silent without failing.
    EXPECT_EQ(module.Loaded(), GetParam().loads);
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleAudioOutLoad,
                         ::testing::Values(ModuleCase{"Built", QStringLiteral(TOLVANE_AUDIO_MODULE), true},
                                           ModuleCase{"Missing", QStringLiteral("/nonexistent/tolvane-audio.so"),
                                                      false},
                                           ModuleCase{"NotASharedObject", QString(), false},
                                           ModuleCase{"RelativePath", QStringLiteral("tolvane-audio.so"), false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvane::ui
