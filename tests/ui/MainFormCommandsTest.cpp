// The main window's commands reached through its real controls: the about mode, the menu
// buttons, Exit, Play Starcraft and Ping (with stand-ins for the game's start and the echo).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "FakePing.h"
#include "LayoutColors.h"
#include "RecordingCuePlayer.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"

namespace tolvane::ui {
namespace {

namespace layout = test::layout;

class MainFormCommands : public ::testing::Test {
protected:
    // A non-empty pingSetupError is handed to the scripted echo as its setup failure. The last
    // test expects that failure to reach the error reporter once, with a full stop added.
    void Open(std::string pingSetupError = {}) {
        TMainFormServices services;
        services.cues = std::make_unique<test::RecordingCuePlayer>(&cues);
        services.reportError = [this](const std::string& text) { errors.push_back(text); };
        services.starter = std::make_unique<test::RecordingStarter>(&started);
        // The echo's single scripted outcome carries 42, the number the Ping test later looks for
        // in the status line.
        echo.outcomes = {{1, 42}};
        echo.setupError = std::move(pingSetupError);
        // The resolver and echo write into the fixture's lookups and echo logs, so a test can read
        // afterwards which addresses the ping tried.
        services.ping = std::make_unique<TPing>(std::make_unique<test::HeldResolver>(lookups),
                                                std::make_unique<test::ScriptedEcho>(echo));
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), std::move(services));
        form->show();
        // A fatal assertion inside a helper only returns from Open, so a test goes on with
        // whatever form was built.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Presses and releases the left button a few pixels inside the control, well within even the
    // 13-pixel-high buttons.
    void Click(QWidget* control) { QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); }

    test::TempPrefix prefix;
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    std::vector<platform::StartCommand> started;
    test::ResolverLog lookups;
    test::EchoLog echo;
    // This is declared last, so the form is destroyed before the vectors and logs its callbacks
    // write into.
    std::unique_ptr<TMainForm> form;
};

TEST_F(MainFormCommands, AboutModeAndBackWithItsOkButton) {
    Open();
    // The item is triggered directly rather than clicked, so entering about mode itself records no
    // cue.
    test::TriggerMenuItem(*form, "PopupMenu", "&About Tolvane");
    EXPECT_TRUE(test::Find<QFrame>(*form, "AboutPanel")->isVisible());
    EXPECT_TRUE(test::Find<THyperLabel>(*form, "BtnAboutOK")->isVisible());
    EXPECT_FALSE(test::Find<THyperLabel>(*form, "BtnLaunchSC")->isVisible());
    EXPECT_TRUE(cues.empty());
    Click(test::Find<THyperLabel>(*form, "BtnAboutOK"));
    EXPECT_FALSE(test::Find<QFrame>(*form, "AboutPanel")->isVisible());
    EXPECT_FALSE(test::Find<THyperLabel>(*form, "BtnAboutOK")->isVisible());
    EXPECT_TRUE(test::Find<THyperLabel>(*form, "BtnLaunchSC")->isVisible());
    // Only the OK button's click plays a cue, which makes exactly one ButtonClick for the whole
    // round trip.
    EXPECT_EQ(cues, std::vector<Cue>{Cue::ButtonClick});
}

TEST_F(MainFormCommands, MenuButtonsClickAndTurnGreenButOnlyALeftPressOpensTheMenu) {
    Open();
    for (THyperLabel* button : {test::Find<THyperLabel>(*form, "BtnMenu"), test::Find<THyperLabel>(*form, "BtnWeb"),
                                test::Find<THyperLabel>(*form, "BtnEmail")}) {
        // Right and middle clicks still count as clicks and keep the button green, but they must
        // not open a menu.
        for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton})
            QTest::mouseClick(button, other, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(button->TextColor(), layout::kGreen);
    }
    // Three buttons times two non-left clicks give six ButtonClick cues.
    EXPECT_EQ(cues, std::vector<Cue>(6, Cue::ButtonClick));

    // The timer runs while the press is being handled and polls every 10 ms. Once a popup is
    // active, it records the popup and closes it, so a menu shown during the press cannot hold the
    // test up.
    QWidget* opened = nullptr;
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            close.stop();
            opened = popup;
            popup->close();
        }
    });
    close.start(10);
    // The press lands at (30, 6), inside the 60×13 BtnWeb.
    QTest::mousePress(test::Find<THyperLabel>(*form, "BtnWeb"), Qt::LeftButton, Qt::NoModifier, QPoint(30, 6));
    // The check comes after the press returns: the popup that opened must be the web menu itself,
    // not just any popup.
    EXPECT_EQ(opened, test::Find<QMenu>(*form, "PopupWeb"));
    // This release pairs with the press, so the label is not left in a pressed state.
    QTest::mouseRelease(test::Find<THyperLabel>(*form, "BtnWeb"), Qt::LeftButton, Qt::NoModifier, QPoint(30, 6));
}

TEST_F(MainFormCommands, ExitClosesTheServerFileAndEndsTheProgram) {
    Open();
    bool terminated = false, closed = false;
    QObject::connect(form.get(), &TMainForm::Terminated, [&] { terminated = true; });
    QObject::connect(form.get(), &TMainForm::Closed, [&] { closed = true; });
    // Exit emits Terminated and not Closed, and triggering the item directly plays no cue.
    test::TriggerMenuItem(*form, "PopupMenu", "E&xit");
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(cues.empty());
}

TEST_F(MainFormCommands, PlayStarcraftStartsTheGameFoundOnDriveC) {
    // The stub executable is placed where the form looks for the game under the prefix's drive C.
    // The recording starter logs the start command instead of running it.
    test::WriteFile(prefix.driveC() / "Program Files" / "Starcraft" / "starcraft.exe", "MZ game");
    Open();
    Click(test::Find<THyperLabel>(*form, "BtnLaunchSC"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_TRUE(errors.empty());
    // Only the first cue is checked, since starting the game may record more after the click.
    EXPECT_EQ(cues.front(), Cue::ButtonClick);
}

TEST_F(MainFormCommands, PingRatesTheHighlightedServerOrAsksForOne) {
    Open();
    Click(test::Find<THyperLabel>(*form, "btnPing"));
    // With no highlighted row, Ping only asks for a server and sends nothing to the echo.
    EXPECT_EQ(form->Status(), "Select a server first");
    EXPECT_TRUE(echo.targets.empty());

    test::Find<TCheckListBox>(*form, "ServerList")->SetHighlightedRow(1);
    Click(test::Find<THyperLabel>(*form, "btnPing"));
    EXPECT_EQ(echo.targets, std::vector<std::string>{"192.0.2.45"});
    EXPECT_TRUE(test::Find<THyperLabel>(*form, "btnPing")->isVisible());
    // The status must show the scripted 42 from the echo's outcome; the streamed status appears if
    // the check fails.
    EXPECT_NE(form->Status().find("42"), std::string::npos) << form->Status();
}

TEST_F(MainFormCommands, ASystemWithoutPingIsReportedOnceAtStart) {
    Open("Unable to get ping handle");
    // The ping failure is reported once, with a full stop added, and the window still opens with
    // its three factory rows.
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to get ping handle."});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->RowCount(), 3);
}

}  // namespace
}  // namespace tolvane::ui
