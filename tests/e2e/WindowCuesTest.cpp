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
    MoveTo(form, test::Find<THyperLabel>(form, "BtnAdd")->geometry().center());  // onto a label-button: the hover sound
    QTest::qWait(150);
    Pointer({QStringLiteral("click"), QStringLiteral("1")});  // Add: the click, and the panel opens
    QTest::qWait(400);
    ASSERT_TRUE(test::Find<QFrame>(form, "AddPanel")->isVisible());
    // OK with both boxes empty: the error twice in one go, the first cut off by the second.
    MoveTo(form, test::Find<QFrame>(form, "AddPanel")
                     ->mapTo(&form, test::Find<THyperLabel>(form, "BtnOk")->geometry().center()));
    Pointer({QStringLiteral("click"), QStringLiteral("1")});
    QTest::qWait(500);
    const std::vector<test::HeardClip> heard = test::IdentifyClips(server.StopRecording(), test::CueClips());

    const std::string got = "heard:\n" + test::Describe(heard, test::kCueNames, test::kCueRate);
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
