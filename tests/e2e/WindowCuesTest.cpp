// The cues of the real window, driven with real pointer events on the X display (xdotool's
// XTEST events, as a mouse would send them), as they come out of a private sound server.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "CueClips.h"
#include "HeardClips.h"
#include "SoundServer.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "ui/MainUnit.h"
#include "ui/ModuleAudioOut.h"
#include "ui/widgets/HyperLabel.h"

namespace tolvane::ui {
namespace {

// Runs xdotool on the test's display and lets the window take the events it caused.
void Pointer(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral(TOLVANE_XDOTOOL), args), 0) << args.join(' ').toStdString();
    QTest::qWait(20);
}

void MoveTo(const QWidget& widget, QPoint at) {
    const QPoint screen = widget.mapToGlobal(at);
    Pointer({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(screen.x()),
             QString::number(screen.y())});
}

TEST(WindowCues, HoverClickAndErrorAreHeardInTurn) {
    test::SoundServer server{test::kCueRate};
    std::string error;
    ASSERT_TRUE(server.Start(&error)) << error;

    test::TempPrefix prefix;
    std::vector<std::string> errors;
    TMainForm form(platform::Prefix(prefix.root()), SystemCuePlayer(QStringLiteral(TOLVANE_AUDIO_MODULE)),
                   [&errors](const std::string& text) { errors.push_back(text); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    MoveTo(form, {8, 60});  // the background picture: the hover sound is armed

    ASSERT_TRUE(server.StartRecording(&error)) << error;
    const std::vector<test::Samples> clips = test::CueClips();
    // Until the last sound the recording holds is the cue's, whole: the window has taken the
    // events and played what they called for.
    const auto heardWhole = [&](Cue cue) {
        return server.ListenUntil(server.Recorded().size(), 10000, [&](const test::Samples& recording) {
            const std::vector<test::HeardClip> heard = test::IdentifyClips(recording, clips);
            return !heard.empty() && heard.back().clip == static_cast<int>(cue) && heard.back().whole;
        });
    };
    MoveTo(form, test::Find<THyperLabel>(form, "BtnAdd")->geometry().center());  // onto a label-button: the hover sound
    ASSERT_TRUE(heardWhole(Cue::MouseOver));
    Pointer({QStringLiteral("click"), QStringLiteral("1")});  // Add: the click, and the panel opens
    ASSERT_TRUE(heardWhole(Cue::ButtonClick));
    ASSERT_TRUE(test::Find<QFrame>(form, "AddPanel")->isVisible());
    // OK with both boxes empty: the error twice in one go, the first cut off by the second.
    MoveTo(form, test::Find<QFrame>(form, "AddPanel")
                     ->mapTo(&form, test::Find<THyperLabel>(form, "BtnOk")->geometry().center()));
    Pointer({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(heardWhole(Cue::Error));
    std::vector<test::HeardClip> heard = test::IdentifyClips(server.StopRecording(), clips);

    const std::string got = "heard:\n" + test::Describe(heard, test::kCueNames, test::kCueRate);
    // The first error is cut before it starts; where the machine held the window up between
    // the two, it is heard for a moment, cut where the second begins.
    if (heard.size() == 4 && heard[2].clip == static_cast<int>(Cue::Error) && heard[2].CutOff() &&
        heard[2].at + heard[2].length <= heard[3].at + 32)
        heard.erase(heard.begin() + 2);
    ASSERT_EQ(heard.size(), 3u) << got;
    const std::vector<Cue> expected{Cue::MouseOver, Cue::ButtonClick, Cue::Error};
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_EQ(heard[i].clip, static_cast<int>(expected[i])) << got;
        EXPECT_TRUE(heard[i].whole) << got;
    }
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tolvane::ui
