// The whole window by keyboard alone, on a real X display with real key events (xdotool's XTEST
// events, as a keyboard sends them) and no pointer at all: add a server, choose it (the game's
// 32-bit stand-in under the real Wine reads it), edit, ping and delete it, each menu with an
// item picked, quick help paged and closed, the about panel, play (the stand-in game starts and
// reads the choice) and exit. Each step is checked on the window and on the files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakePing.h"
#include "RecordingCuePlayer.h"
#include "RecordingLinkOpener.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "Wine.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/WrappingTabBar.h"

namespace tolvane::ui {
namespace {

using test::Find;

// Long enough for Wine on a loaded machine; each wait ends as soon as what it waits for is seen.
constexpr int kLimitMs = 60000;

void Xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral(TOLVANE_XDOTOOL), args), 0) << args.join(' ').toStdString();
}

class KeyboardWalk : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string missing = test::WineMissing();
        ASSERT_TRUE(missing.empty()) << missing;
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    }

    // Real key presses (xdotool key names), then the events until the window shows their effect.
    void Keys(const QStringList& keys, const std::function<bool()>& done, const char* what) {
        Xdotool(QStringList{QStringLiteral("key")} + keys);
        EXPECT_TRUE(QTest::qWaitFor(done, kLimitMs)) << what;
    }
    void Type(const QString& text, const std::function<bool()>& done, const char* what) {
        Xdotool({QStringLiteral("type"), text});
        EXPECT_TRUE(QTest::qWaitFor(done, kLimitMs)) << what;
    }
    // Keys for a menu or a question box, sent once it shows: it runs in an event loop of its
    // own, inside the key that opened it.
    void KeysOnceShown(std::function<bool()> shown, QStringList keys) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, shown = std::move(shown), keys = std::move(keys)] {
            if (!shown()) return;
            poll->stop();
            poll->deleteLater();
            Xdotool(QStringList{QStringLiteral("key")} + keys);
        });
        poll->start(5);
    }
    void KeysInMenu(const char* menu, const QStringList& keys) {
        QMenu* popup = Find<QMenu>(*form, menu);
        KeysOnceShown([popup] { return QApplication::activePopupWidget() == popup; }, keys);
    }
    void Activate(QWidget* window) {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    QString FocusedName() const { return form->focusWidget() ? form->focusWidget()->objectName() : QString(); }
    std::function<bool()> FocusOn(const char* name) const {
        return [this, name] { return FocusedName() == QLatin1String(name); };
    }
    std::function<bool()> StatusIs(std::string text) const {
        return [this, text] { return form->Status() == text; };
    }
    std::string ServerFile() const { return test::ReadFile(prefix->serverFile()); }
    // The name the server file holds in slot k (1..10): a length byte, then the characters.
    std::string SavedName(int slot) const {
        const std::string file = ServerFile();
        const std::size_t at = 183 + 21 * static_cast<std::size_t>(slot - 1);
        if (file.size() < at + 21) return "(no file)";
        return file.substr(at + 1, static_cast<unsigned char>(file[at]));
    }

    std::optional<test::WinePrefix> prefix;
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    test::ResolverLog lookups;
    test::EchoLog echo;
    test::RecordingLinkOpener* links = nullptr;
    std::unique_ptr<THelpForm> help;
    std::unique_ptr<TMainForm> form;
};

TEST_F(KeyboardWalk, EveryCommandByKeysAlone) {
    prefix.emplace();
    test::InstallGameStandIn(prefix->root());
    TMainFormServices services;
    services.cues = std::make_unique<test::RecordingCuePlayer>(&cues);
    services.reportError = [this](const std::string& text) { errors.push_back(text); };
    echo.outcomes = {{1, 42}};
    services.ping = std::make_unique<TPing>(std::make_unique<test::HeldResolver>(lookups),
                                            std::make_unique<test::ScriptedEcho>(echo));
    auto recording = std::make_unique<test::RecordingLinkOpener>();
    links = recording.get();
    services.links = std::move(recording);
    form = std::make_unique<TMainForm>(platform::Prefix(prefix->root()), std::move(services));
    help = std::make_unique<THelpForm>([this] { form->PlayCue(Cue::ButtonClick); });
    form->SetHelpForm(help.get());
    bool terminated = false;
    QObject::connect(form.get(), &TMainForm::Terminated, [&] { terminated = true; });
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    Activate(form.get());
    ASSERT_EQ(FocusedName(), QStringLiteral("ServerList"));
    QFrame* panel = Find<QFrame>(*form, "AddPanel");

    // Add: Tab to « Add », Space; the name box has the keyboard; Tab to the address; Enter is OK.
    Keys({"Tab"}, FocusOn("BtnAdd"), "Tab to Add");
    Keys(
        {"space"}, [&] { return panel->isVisible() && FocusedName() == QLatin1String("NameBox"); }, "Add");
    Type(
        QStringLiteral("Alpha"), [&] { return form->NameBoxText() == "Alpha"; }, "name typed");
    Keys({"Tab"}, FocusOn("IPbox"), "Tab to the address");
    Type(
        QStringLiteral("192.0.2.7"), [&] { return form->IpBoxText() == "192.0.2.7"; }, "address typed");
    Keys(
        {"Return"}, [&] { return !panel->isVisible(); }, "OK");
    ASSERT_EQ(form->RowCount(), 4);
    EXPECT_EQ(form->RowText(1), "Alpha");
    EXPECT_EQ(SavedName(2), "Alpha");
    EXPECT_EQ(FocusedName(), QStringLiteral("ServerList"));

    // Choose it: to its row with the arrows, Space marks it; the game reads its address.
    Keys({"Home", "Down", "space"}, StatusIs("Current Server  \xB7  Alpha"), "choose Alpha");
    EXPECT_TRUE(form->IsChecked(1));
    const std::optional<test::GameRead> chosen = test::ReadAsTheGame(prefix->root());
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->Text(), "192.0.2.7");

    // Edit its address: « Edit » is the third button; Tab to the address selects it whole.
    Keys({"Tab", "Tab", "Tab"}, FocusOn("BtnEdit"), "Tab to Edit");
    Keys(
        {"Return"}, [&] { return panel->isVisible() && form->NameBoxText() == "Alpha"; }, "Edit");
    Keys({"Tab"}, FocusOn("IPbox"), "Tab to the address");
    Type(
        QStringLiteral("192.0.2.8"), [&] { return form->IpBoxText() == "192.0.2.8"; }, "address retyped");
    Keys(
        {"KP_Enter"}, [&] { return !panel->isVisible(); }, "OK");
    EXPECT_NE(ServerFile().find("192.0.2.8"), std::string::npos);
    EXPECT_EQ(ServerFile().find("192.0.2.7"), std::string::npos);
    EXPECT_TRUE(form->IsChecked(1));

    // Ping it: highlight the row, Tab on to « Ping ».
    Keys(
        {"Home", "Down"}, [&] { return form->HighlightedRow() == 1; }, "highlight Alpha");
    Keys({"Tab", "Tab", "Tab", "Tab"}, FocusOn("btnPing"), "Tab to Ping");
    Keys(
        {"space"}, [&] { return form->Status().find("42") != std::string::npos; }, "Ping");
    EXPECT_EQ(echo.targets, std::vector<std::string>{"192.0.2.8"});
    EXPECT_EQ(FocusedName(), QStringLiteral("btnPing"));

    // Delete it: back to « Delete »; the question box takes Enter, its default Yes.
    Keys({"shift+Tab", "shift+Tab"}, FocusOn("BtnDelete"), "back to Delete");
    KeysOnceShown(
        [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isActiveWindow();
        },
        {QStringLiteral("Return")});
    Keys(
        {"space"}, [&] { return form->RowCount() == 3; }, "Delete");
    EXPECT_EQ(SavedName(2), "Kelmfest -GX-");
    EXPECT_EQ(SavedName(4), "");
    EXPECT_EQ(form->Status(), "Current Server  \xB7  Battle.net (Default)");
    EXPECT_EQ(FocusedName(), QStringLiteral("BtnDelete"));

    // Menu, with Down: Quick Help; its pages by Ctrl+Tab and the arrows, Escape closes it.
    Keys({"Tab", "Tab", "Tab"}, FocusOn("BtnMenu"), "Tab to Menu");
    KeysInMenu("PopupMenu", {QStringLiteral("Down"), QStringLiteral("Return")});
    Keys(
        {"Down"}, [&] { return help->isVisible() && help->isActiveWindow(); }, "Quick Help");
    Keys(
        {"ctrl+Tab", "ctrl+Tab"}, [&] { return help->pageControl()->currentIndex() == 2; }, "Ctrl+Tab");
    Keys(
        {"ctrl+shift+Tab"}, [&] { return help->pageControl()->currentIndex() == 1; }, "Ctrl+Shift+Tab");
    help->pageControl()->tabBar()->setFocus(Qt::TabFocusReason);
    Keys(
        {"Right"}, [&] { return help->pageControl()->currentIndex() == 2; }, "Right on the tabs");
    Keys(
        {"Escape"}, [&] { return !help->isVisible(); }, "Escape closes help");
    // A desktop's window manager hands the keyboard back to the main window.
    Activate(form.get());
    EXPECT_EQ(FocusedName(), QStringLiteral("BtnMenu"));

    // Web with Enter, E-mail with Space: an item each, by the arrows.
    Keys({"Tab"}, FocusOn("BtnWeb"), "Tab to Web");
    KeysInMenu("PopupWeb", {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    Keys(
        {"Return"}, [&] { return links->opened.size() == 1; }, "a web link");
    EXPECT_EQ(links->opened.back(), QUrl(QStringLiteral("https://www.kelm.example/news/")));
    Keys({"Tab"}, FocusOn("BtnEmail"), "Tab to E-mail");
    KeysInMenu("PopupEmail", {QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    Keys(
        {"space"}, [&] { return links->opened.size() == 2; }, "a mail link");
    EXPECT_EQ(links->opened.back(), QUrl(QStringLiteral("mailto:director@kelm.example")));

    // Shift+F10: the command menu; About by its letter; Enter closes the about panel.
    KeysInMenu("PopupMenu", {QStringLiteral("a")});
    Keys(
        {"shift+F10"}, [&] { return Find<QFrame>(*form, "AboutPanel")->isVisible(); }, "About");
    EXPECT_EQ(FocusedName(), QStringLiteral("BtnAboutOK"));
    Keys(
        {"Return"}, [&] { return !Find<QFrame>(*form, "AboutPanel")->isVisible(); }, "About closed");
    EXPECT_EQ(FocusedName(), QStringLiteral("ServerList"));

    // Choose Vexmoor, then Play Starcraft (Shift+Tab from the list): the game reads it.
    Keys({"End", "space"}, StatusIs("Current Server  \xB7  Vexmoor"), "choose Vexmoor");
    Keys({"shift+Tab"}, FocusOn("BtnLaunchSC"), "back to Play Starcraft");
    const std::size_t cuesBefore = cues.size();
    Keys(
        {"space"}, [&] { return cues.size() > cuesBefore && !form->Runner().Busy(); }, "Play");
    const std::optional<test::GameRead> played = test::WaitForGameRead(prefix->root());
    ASSERT_TRUE(played) << "the game's stand-in did not start";
    EXPECT_EQ(played->Text(), "vexmoor.kelm.example");

    // The Menu key: the command menu; Exit by its letter ends the program.
    KeysInMenu("PopupMenu", {QStringLiteral("x")});
    Keys(
        {"Menu"}, [&] { return terminated; }, "Exit");
    EXPECT_TRUE(errors.empty()) << errors.front();
    form.reset();
    test::StopWineServer(prefix->root());
}

}  // namespace
}  // namespace tolvane::ui
