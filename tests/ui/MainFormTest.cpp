// The main window on the offscreen platform: its layout, display modes, start-up, the choice
// of a server through the real list, and hover feedback.
#include <gtest/gtest.h>

#include "LayoutColors.h"
#include "ModalBox.h"
#include "WindowControls.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "RecordingCuePlayer.h"
#include "TempPrefix.h"
#include "game/CurrentServer.h"
#include "platform/Cp1252.h"
#include "platform/registry/Registry.h"
#include "store/ServerRecord.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/LinkLabel.h"

namespace tolvane::ui {
namespace {

namespace layout = test::layout;
using test::ReadFile;
using test::TempPrefix;
using test::WriteFile;

// Fixture for the window built with just a cue recorder and an error collector. Helpers read back
// the registry, the saved server file, the checked rows and the status text.
class MainForm : public ::testing::Test {
protected:
    void Open() {
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()),
                                           std::make_unique<test::RecordingCuePlayer>(&cues),
                                           [this](const std::string& text) { errors.push_back(text); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Destroys the form at the end of each test, before the prefix and the recording vectors go
    // away.
    void TearDown() override { form.reset(); }

    // Reads the 32-bit view of the prefix's system registry. It returns "(none)" when the key or
    // the value is missing, so a test can tell "never written" apart from any server string.
    std::string RegistryServer() {
        platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
        if (!registry.OpenKey(kBattleNetKey, false) || !registry.ValueExists(kServerListValue)) return "(none)";
        return registry.ReadString(kServerListValue);
    }
    // The server file must be exactly kRecordSize bytes long, or "(no file)" comes back. Byte 162
    // holds the name's length and the name starts at byte 163: for "Battle.net", byte 162 is 10
    // and substr(163, 10) returns the name.
    std::string SavedCurrentServer() {
        const std::string file = ReadFile(prefix.serverFile());
        if (file.size() != kRecordSize) return "(no file)";
        // The byte is cast to unsigned char so that lengths above 127 are not read as negative.
        const auto length = static_cast<unsigned char>(file[162]);
        return file.substr(163, length);
    }
    // Returns every checked row index in ascending order; an empty vector means no row is checked.
    std::vector<int> CheckedRows() {
        std::vector<int> rows;
        for (int r = 0; r < form->RowCount(); ++r)
            if (form->IsChecked(r)) rows.push_back(r);
        return rows;
    }
    QString StatusText() { return test::Find<QLabel>(*form, "LblStatus")->text(); }

    TempPrefix prefix;
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
};

// ---- layout ----

struct Placement {
    // The name only labels the SCOPED_TRACE when an entry fails.
    const char* name;
    QRect geometry;       // relative to the parent
    const char* caption;  // UTF-8; nullptr for controls without one
    // This is compared with !isHidden(), the control's own flag. Controls inside the hidden panels
    // are therefore true here even though they cannot be seen at start.
    bool visibleAtStart;
};

// The table order is also the expected stacking order of the form's direct children, bottom first.
TEST_F(MainForm, EveryControlIsWhereTheLayoutPutsIt) {
    Open();
    const TMainForm& f = *form;
    // Geometries of controls inside AddPanel and AboutPanel are relative to their panel. For
    // example, NameBox at (48, 8) is inside AddPanel, not the window.
    const std::vector<std::pair<QWidget*, Placement>> table = {
        {test::Find<QLabel>(f, "imgBackground"), {"imgBackground", {0, 0, 300, 126}, nullptr, true}},
        {test::Find<THyperLabel>(f, "BtnAboutOK"), {"BtnAboutOK", {220, 89, 62, 24}, "OK", false}},
        {test::Find<THyperLabel>(f, "BtnDelete"), {"BtnDelete", {153, 33, 60, 13}, "\u00AB Delete \u00BB", true}},
        {test::Find<THyperLabel>(f, "BtnLaunchSC"), {"BtnLaunchSC", {222, 89, 62, 24}, "Play Starcraft", true}},
        {test::Find<THyperLabel>(f, "BtnAdd"), {"BtnAdd", {153, 16, 60, 13}, "\u00AB Add \u00BB", true}},
        {test::Find<THyperLabel>(f, "BtnEdit"), {"BtnEdit", {153, 50, 60, 13}, "\u00AB Edit \u00BB", true}},
        {test::Find<QLabel>(f, "LblStatus"), {"LblStatus", {18, 89, 195, 24}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape1"), {"Shape1", {217, 17, 1, 94}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape2"), {"Shape2", {18, 84, 264, 1}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape3"), {"Shape3", {270, 84, 12, 1}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape4"), {"Shape4", {18, 84, 12, 1}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape5"), {"Shape5", {217, 17, 1, 12}, nullptr, true}},
        {test::Find<QFrame>(f, "Shape6"), {"Shape6", {217, 100, 1, 12}, nullptr, true}},
        {test::Find<THyperLabel>(f, "BtnMenu"), {"BtnMenu", {222, 20, 60, 13}, "- Menu -", true}},
        {test::Find<THyperLabel>(f, "BtnWeb"), {"BtnWeb", {222, 42, 60, 13}, "- Web -", true}},
        {test::Find<THyperLabel>(f, "btnPing"), {"btnPing", {153, 67, 60, 13}, "\u00AB Ping \u00BB", true}},
        {test::Find<THyperLabel>(f, "BtnEmail"), {"BtnEmail", {222, 64, 60, 13}, "- E\u00B7mail -", true}},
        {test::Find<TCheckListBox>(f, "ServerList"), {"ServerList", {18, 15, 132, 65}, nullptr, true}},
        {test::Find<QFrame>(f, "AddPanel"), {"AddPanel", {18, 15, 264, 69}, nullptr, false}},
        {test::Find<QFrame>(f, "AboutPanel"), {"AboutPanel", {18, 15, 264, 69}, nullptr, false}},
        {test::Find<QLabel>(f, "Name"), {"Name", {0, 8, 44, 21}, "Name", true}},
        {test::Find<QLabel>(f, "IP"), {"IP", {0, 36, 44, 21}, "IP", true}},
        {test::Find<THyperTextBox>(f, "NameBox"), {"NameBox", {48, 8, 153, 21}, nullptr, true}},
        {test::Find<THyperTextBox>(f, "IPbox"), {"IPbox", {48, 36, 153, 21}, nullptr, true}},
        {test::Find<THyperLabel>(f, "BtnCancel"), {"BtnCancel", {210, 8, 60, 21}, "Cancel", true}},
        {test::Find<THyperLabel>(f, "BtnOk"), {"BtnOk", {210, 36, 60, 21}, "OK", true}},
        {test::Find<QLabel>(f, "Image1"), {"Image1", {10, 6, 32, 32}, nullptr, true}},
        {test::Find<QLabel>(f, "Label1"), {"Label1", {64, 2, 185, 17}, "Kelm Tolvane 2.0", true}},
        {test::Find<QLabel>(f, "Label2"), {"Label2", {39, 24, 232, 17}, "For use with Windows 9x and Starcraft", true}},
        {test::Find<QLabel>(f, "Label3"), {"Label3", {63, 42, 113, 17}, nullptr, true}},
        {test::Find<TLinkLabel>(f, "LinkLabel1"), {"LinkLabel1", {175, 42, 73, 17}, nullptr, true}},
    };
    QList<QWidget*> paintOrder;
    for (const auto& [widget, place] : table) {
        SCOPED_TRACE(place.name);
        EXPECT_EQ(widget->geometry(), place.geometry);
        EXPECT_EQ(!widget->isHidden(), place.visibleAtStart);
        if (place.caption) {
            // Every control given a caption is a QLabel or a subclass, so the cast is not null for
            // those rows.
            EXPECT_EQ(qobject_cast<QLabel*>(widget)->text(), QString::fromUtf8(place.caption));
        }
        // Only direct children of the form take part in the stacking check, since panel contents
        // stack inside their panel.
        if (widget->parentWidget() == form.get()) paintOrder << widget;
    }
    // Stacking: children are painted in the order of the layout, bottom first.
    QList<QWidget*> stacking;
    // A parent's children() list runs in stacking order, bottom first. Windows such as the popup
    // menus are skipped because they do not stack inside the form.
    for (QObject* child : form->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) stacking << w;
    EXPECT_EQ(stacking, paintOrder);
    EXPECT_FALSE(test::Find<QLabel>(f, "imgBackground")->pixmap().isNull());
    // The background picture covers the whole 300×126 window.
    EXPECT_EQ(test::Find<QLabel>(f, "imgBackground")->pixmap().size(), QSize(300, 126));
    EXPECT_FALSE(test::Find<QLabel>(f, "Image1")->pixmap().isNull());
    EXPECT_FALSE(test::Find<TLinkLabel>(f, "LinkLabel1")->text().isEmpty());
    // Only the scheme of the link is checked, not its address.
    EXPECT_TRUE(test::Find<TLinkLabel>(f, "LinkLabel1")->HREF().startsWith(QStringLiteral("mailto:")));
}

TEST_F(MainForm, ColoursFollowTheLayout) {
    Open();
    const TMainForm& f = *form;
    // All eleven hyper-label buttons share one look: navy fill, green text that turns white under
    // the pointer, no frame and centred text.
    for (THyperLabel* button : {test::Find<THyperLabel>(f, "BtnAboutOK"), test::Find<THyperLabel>(f, "BtnDelete"),
                                test::Find<THyperLabel>(f, "BtnLaunchSC"), test::Find<THyperLabel>(f, "BtnAdd"),
                                test::Find<THyperLabel>(f, "BtnEdit"), test::Find<THyperLabel>(f, "BtnMenu"),
                                test::Find<THyperLabel>(f, "BtnWeb"), test::Find<THyperLabel>(f, "btnPing"),
                                test::Find<THyperLabel>(f, "BtnEmail"), test::Find<THyperLabel>(f, "BtnCancel"),
                                test::Find<THyperLabel>(f, "BtnOk")}) {
        SCOPED_TRACE(button->text().toStdString());
        EXPECT_EQ(button->palette().color(QPalette::Window), layout::kNavy);
        EXPECT_TRUE(button->autoFillBackground());
        EXPECT_EQ(button->ColorLeave(), layout::kGreen);
        EXPECT_EQ(button->ColorEnter(), layout::kWhite);
        EXPECT_EQ(button->TextColor(), layout::kGreen);
        EXPECT_EQ(button->frameShape(), QFrame::NoFrame);
        // Only the horizontal part of the alignment is fixed; the vertical part is left free.
        EXPECT_EQ(button->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
    // Only these two buttons wrap; they are the 24-pixel-high ones whose captions may need two
    // lines.
    EXPECT_TRUE(test::Find<THyperLabel>(f, "BtnLaunchSC")->wordWrap());
    EXPECT_TRUE(test::Find<THyperLabel>(f, "BtnAboutOK")->wordWrap());
    EXPECT_EQ(form->palette().color(QPalette::Window), layout::kBlack);
    EXPECT_EQ(test::Find<QLabel>(f, "LblStatus")->palette().color(QPalette::Window), layout::kNavy);
    EXPECT_EQ(test::Find<QLabel>(f, "LblStatus")->palette().color(QPalette::WindowText), layout::kWhite);
    EXPECT_EQ(test::Find<QLabel>(f, "LblStatus")->alignment(), Qt::AlignCenter);
    EXPECT_EQ(test::Find<TCheckListBox>(f, "ServerList")->palette().color(QPalette::Base), layout::kSlate);
    EXPECT_EQ(test::Find<TCheckListBox>(f, "ServerList")->palette().color(QPalette::Text), layout::kWhite);
    EXPECT_EQ(test::Find<TCheckListBox>(f, "ServerList")->frameShape(), QFrame::NoFrame);
    for (QFrame* silver : {test::Find<QFrame>(f, "Shape1"), test::Find<QFrame>(f, "Shape2")})
        EXPECT_EQ(silver->palette().color(QPalette::Window), layout::kSilver);
    for (QFrame* grey : {test::Find<QFrame>(f, "Shape3"), test::Find<QFrame>(f, "Shape4"),
                         test::Find<QFrame>(f, "Shape5"), test::Find<QFrame>(f, "Shape6")})
        EXPECT_EQ(grey->palette().color(QPalette::Window), layout::kGrey);
    for (QFrame* panel : {test::Find<QFrame>(f, "AddPanel"), test::Find<QFrame>(f, "AboutPanel")}) {
        EXPECT_EQ(panel->palette().color(QPalette::Window), layout::kBlack);
        EXPECT_EQ(panel->frameShape(), QFrame::NoFrame);
    }
    EXPECT_EQ(test::Find<QLabel>(f, "Label1")->palette().color(QPalette::WindowText), layout::kGreen);
    EXPECT_TRUE(test::Find<QLabel>(f, "Label1")->font().bold());
    EXPECT_EQ(test::Find<TLinkLabel>(f, "LinkLabel1")->palette().color(QPalette::WindowText), layout::kLime);
    EXPECT_TRUE(test::Find<TLinkLabel>(f, "LinkLabel1")->font().underline());
    // The text boxes use black for both the enter and the leave colour. The name box takes at most
    // 25 characters.
    EXPECT_EQ(test::Find<THyperTextBox>(f, "NameBox")->ColorEnter(), layout::kBlack);
    EXPECT_EQ(test::Find<THyperTextBox>(f, "IPbox")->ColorLeave(), layout::kBlack);
    EXPECT_EQ(test::Find<THyperTextBox>(f, "NameBox")->MaxLength(), 25);
}

TEST_F(MainForm, WindowIsFixedMinimizableAndEveryCaptionFits) {
    Open();
    EXPECT_EQ(form->windowTitle(), QString::fromUtf8(" Kelm Tolvane \u00B7 II"));
    EXPECT_EQ(form->size(), QSize(300, 126));
    // Equal minimum and maximum sizes keep the window at a fixed 300×126.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    const Qt::WindowFlags flags = form->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(form->contextMenuPolicy(), Qt::PreventContextMenu);
    // The window opens centred on the available area of its screen.
    EXPECT_EQ(form->geometry().center(), form->screen()->availableGeometry().center());

    const QFontMetrics metrics(form->font());
    // The font must be small enough for a line to fit the 13-pixel-high buttons, with a pixel to
    // spare.
    EXPECT_LE(metrics.height(), 14);
    // One-line captions fit their controls; the two that may wrap fit in two lines.
    for (QLabel* label : form->findChildren<QLabel*>()) {
        // Empty captions and the two wrapping buttons are skipped; the wrapping buttons are
        // checked below.
        if (label->text().isEmpty() || label->wordWrap()) continue;
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    }
    for (QLabel* wrapped : {static_cast<QLabel*>(test::Find<THyperLabel>(*form, "BtnLaunchSC")),
                            static_cast<QLabel*>(test::Find<THyperLabel>(*form, "BtnAboutOK"))}) {
        // The 1000-pixel-tall box keeps the measured height from being clipped, so it shows how
        // many lines the text really needs.
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, wrapped->width(), 1000), Qt::TextWordWrap, wrapped->text());
        // Two lines at most, centred; only the lines' blank leading may spill past the edges.
        EXPECT_LE(needed.height(), 2 * (metrics.height() + 1));
        // The measured text may be at most 2 pixels taller than the 24-pixel button, which leaves
        // room for the lines' blank leading only.
        EXPECT_LE(needed.height(), wrapped->height() + 2);
    }
    // The longest status a refresh writes fits whole.
    EXPECT_LE(metrics.horizontalAdvance(QString::fromUtf8("Current Server  \u00B7  Battle.net (Default)")),
              test::Find<QLabel>(*form, "LblStatus")->width());
}

TEST_F(MainForm, DisplayModesShowAndHideTheirControls) {
    Open();
    // List mode at start, with the keyboard in the list.
    EXPECT_EQ(form->focusWidget(), test::Find<TCheckListBox>(*form, "ServerList"));
    EXPECT_EQ(form->childAt(test::Find<THyperLabel>(*form, "BtnMenu")->geometry().center()),
              test::Find<THyperLabel>(*form, "BtnMenu"));

    // Server panel: it covers the list and both columns of buttons; the status line stays.
    form->SetVisible(Control::BtnLaunchSC, false);
    form->SetVisible(Control::AddPanel, true);
    for (QWidget* covered : {static_cast<QWidget*>(test::Find<THyperLabel>(*form, "BtnMenu")),
                             static_cast<QWidget*>(test::Find<THyperLabel>(*form, "BtnAdd")),
                             static_cast<QWidget*>(test::Find<TCheckListBox>(*form, "ServerList"))}) {
        // The point under the panel may hit one of the panel's own controls, which is why
        // isAncestorOf is accepted as well.
        QWidget* hit = form->childAt(covered->geometry().center());
        EXPECT_TRUE(hit == test::Find<QFrame>(*form, "AddPanel") ||
                    test::Find<QFrame>(*form, "AddPanel")->isAncestorOf(hit));
    }
    EXPECT_EQ(form->childAt(test::Find<QLabel>(*form, "LblStatus")->geometry().center()),
              test::Find<QLabel>(*form, "LblStatus"));
    EXPECT_FALSE(test::Find<THyperLabel>(*form, "BtnLaunchSC")->isVisible());
    // The keyboard goes into the panel: name, then address.
    EXPECT_EQ(form->focusWidget(), test::Find<THyperTextBox>(*form, "NameBox"));
    // The tab order inside the panel runs from the name box to the address box.
    EXPECT_EQ(test::Find<THyperTextBox>(*form, "NameBox")->nextInFocusChain(),
              test::Find<THyperTextBox>(*form, "IPbox"));
    form->SetVisible(Control::AddPanel, false);
    form->SetVisible(Control::BtnLaunchSC, true);

    // About: the panel, and BtnAboutOK in place of BtnLaunchSC.
    form->SetVisible(Control::AboutPanel, true);
    form->SetVisible(Control::BtnLaunchSC, false);
    form->SetVisible(Control::BtnAboutOK, true);
    // (250, 100) lies inside both BtnAboutOK (x 220–281, y 89–112) and BtnLaunchSC (x 222–283).
    // Whichever button is hit shows which one the mode has shown.
    EXPECT_EQ(form->childAt(QPoint(250, 100)), test::Find<THyperLabel>(*form, "BtnAboutOK"));
    EXPECT_TRUE(form->IsVisible(Control::AboutPanel));
    form->SetVisible(Control::AboutPanel, false);
    form->SetVisible(Control::BtnAboutOK, false);
    form->SetVisible(Control::BtnLaunchSC, true);
    EXPECT_EQ(form->childAt(QPoint(250, 100)), test::Find<THyperLabel>(*form, "BtnLaunchSC"));
}

// ---- start-up ----

TEST_F(MainForm, StartsWithTheFactoryTableAndTheCurrentServerChecked) {
    Open();
    EXPECT_TRUE(errors.empty());
    // With an empty prefix, the form starts with the three factory rows and no errors.
    ASSERT_EQ(form->RowCount(), 3);
    EXPECT_EQ(test::Find<TCheckListBox>(*form, "ServerList")->item(1)->text(), QStringLiteral("Kelmfest -GX-"));
    // Row 0, Battle.net, is checked as the current server when the registry names none.
    EXPECT_EQ(CheckedRows(), std::vector<int>{0});
    // -1 means no row is highlighted yet.
    EXPECT_EQ(form->HighlightedRow(), -1);
    EXPECT_EQ(StatusText(), QString::fromUtf8("Current Server  \u00B7  Battle.net"));
    // The hover cue starts armed, since none has been played.
    EXPECT_FALSE(form->HoverSoundPlayed);
}

TEST_F(MainForm, StartsOnTheServerTheRegistryNames) {
    // Writes a Wine-format system registry whose Battle.net Server List value is the Vexmoor
    // address.
    WriteFile(prefix.systemReg(),
              "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win32\n\n"
              "[Software\\\\Battle.net\\\\Configuration] 1700000000\n\"Server List\"=\"vexmoor.kelm.example\"\n");
    Open();
    // The registry holds an address, and the matching factory row 2 gets checked. The status shows
    // that row's name, not the address.
    EXPECT_EQ(CheckedRows(), std::vector<int>{2});
    EXPECT_EQ(StatusText(), QString::fromUtf8("Current Server  \u00B7  Vexmoor"));
}

// One start-up failure. what names the test instance, removeDriveC breaks the drive C link,
// registry (if not null) replaces the system registry file, and message is the single error
// expected.
struct StartFailure {
    const char* what;
    bool removeDriveC;
    const char* registry;
    const char* message;
};

// gtest prints a parameter with this, so failures show the case name instead of raw bytes.
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.what; }

class MainFormStartFailure : public MainForm, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(MainFormStartFailure, ShowsTheErrorSkipsTheRestAndStillShowsTheWindow) {
    // Without the dosdevices link for C:, the server file under C:\WINDOWS cannot be created.
    if (GetParam().removeDriveC) std::filesystem::remove(prefix.root() / "dosdevices" / "c:");
    if (GetParam().registry) WriteFile(prefix.systemReg(), GetParam().registry);
    Open();
    EXPECT_EQ(errors, std::vector<std::string>{GetParam().message});
    EXPECT_TRUE(form->isVisible());
    // A start-up failure skips loading the table, so no rows appear, and the status keeps its
    // initial text.
    EXPECT_EQ(form->RowCount(), 0);
    EXPECT_EQ(form->Status(), kStartStatus);
}

// In the second case, a win64 registry keeps 32-bit software keys under Wow6432Node, which is
// where a 32-bit view reads. The value there is a dword rather than a string, so reading the
// server name fails with a data-type error.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainFormStartFailure,
    ::testing::Values(StartFailure{"NoDriveC", true, nullptr, "Cannot create file C:\\WINDOWS\\TL.dat."},
                      StartFailure{"NumberInRegistry", false,
                                   "WINE REGISTRY Version 2\n\n#arch=win64\n\n"
                                   "[Software\\\\Wow6432Node\\\\Battle.net\\\\Configuration] 1700000000\n"
                                   "\"Server List\"=dword:00000007\n",
                                   "Invalid data type for 'Server List'"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(MainForm, AnErrorAtStartShowsTheErrorBoxThenTheWindow) {
    // The missing drive C makes start-up fail, as in the parameterised NoDriveC case.
    std::filesystem::remove(prefix.root() / "dosdevices" / "c:");
    tolvane::test::ModalBoxAnswerer answer([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    // A null error reporter makes the form show its own critical message box. The answerer records
    // the box and presses OK so the test can go on.
    TMainForm real(platform::Prefix(prefix.root()), nullptr);  // the real top-level error box
    real.show();
    EXPECT_EQ(answer.shown.title, QStringLiteral("Tolvane II"));
    EXPECT_EQ(answer.shown.text, QStringLiteral("Cannot create file C:\\WINDOWS\\TL.dat."));
    EXPECT_EQ(answer.shown.icon, QMessageBox::Critical);
    EXPECT_EQ(answer.shown.buttons, QMessageBox::Ok);
    // The window is still shown after the error box has been dismissed.
    EXPECT_TRUE(real.isVisible());
}

TEST_F(MainForm, ARightClickOpensNothing) {
    Open();
    // The server panel is shown so the probe points land on both panel controls and list-mode
    // controls.
    form->SetVisible(Control::AddPanel, true);
    for (QPoint at : {QPoint(4, 4), QPoint(100, 100), QPoint(30, 30), QPoint(260, 60)}) {
        QTest::mouseClick(form->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
        // A context-menu event is also sent straight to the widget under the point, so the check
        // covers that widget's own handling whether or not the click produced such an event.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, form->mapToGlobal(at));
        QApplication::sendEvent(form->childAt(at) ? form->childAt(at) : form.get(), &menu);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

struct AskCase {
    Question kind;
    // Close means the box's own close() is called, which stands for the title-bar button.
    QMessageBox::StandardButton press;  // NoButton: Escape; Close: the title bar's close button
    const char* title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    // The Answer that Ask must return for this kind and press.
    Answer answer;
};

// The case as a name: the kind of box and how it was answered, e.g. "ConfirmEscape".
std::string NameOf(const AskCase& c) {
    // Builds a test name such as "ConfirmEscape" or "WarningOkOnlyCloseButton". Every case in the
    // list maps to a different name, as gtest requires, and "Other" covers presses the list does
    // not use.
    const char* kind = c.kind == Question::Confirm   ? "Confirm"
                       : c.kind == Question::Warning ? "Warning"
                                                     : "WarningOkOnly";
    const char* press = c.press == QMessageBox::NoButton ? "Escape"
                        : c.press == QMessageBox::Close  ? "CloseButton"
                        : c.press == QMessageBox::Yes    ? "Yes"
                        : c.press == QMessageBox::Ok     ? "Ok"
                                                         : "Other";
    return std::string(kind) + press;
}
// Prints a case by its generated name, so failure output matches the test name.
void PrintTo(const AskCase& c, std::ostream* os) { *os << NameOf(c); }

class MainFormAsk : public MainForm, public ::testing::WithParamInterface<AskCase> {};

TEST_P(MainFormAsk, TheModalQuestionBoxAnswers) {
    Open();
    const AskCase& c = GetParam();
    // The answerer runs when the modal box appears and answers it as the case says, so Ask can
    // return.
    tolvane::test::ModalBoxAnswerer answer([&c](QMessageBox* box) {
        if (c.press == QMessageBox::NoButton) QTest::keyClick(box, Qt::Key_Escape);
        else if (c.press == QMessageBox::Close) box->close();
        else box->button(c.press)->click();
    });
    // The question is given with the single byte 0xB7 and must appear as the middle dot U+00B7, so
    // Ask reads its text as Windows-1252.
    EXPECT_EQ(form->Ask(c.kind, "Delete Vexmoor \xB7 now?"), c.answer);
    EXPECT_EQ(answer.shown.title, QString::fromLatin1(c.title));
    EXPECT_EQ(answer.shown.text, QString::fromUtf8("Delete Vexmoor \u00B7 now?"));
    EXPECT_EQ(answer.shown.icon, c.icon);
    EXPECT_EQ(answer.shown.buttons, c.buttons);
}

// Escape gives No for Confirm, Cancel for Warning and Ok for WarningOkOnly. Closing the box gives
// Closed for every kind.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MainFormAsk,
    ::testing::Values(AskCase{Question::Confirm, QMessageBox::Yes, "Confirm", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, Answer::Yes},
                      AskCase{Question::Confirm, QMessageBox::NoButton, "Confirm", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, Answer::No},
                      AskCase{Question::Warning, QMessageBox::Ok, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok | QMessageBox::Cancel, Answer::Ok},
                      AskCase{Question::Warning, QMessageBox::NoButton, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok | QMessageBox::Cancel, Answer::Cancel},
                      AskCase{Question::Confirm, QMessageBox::Close, "Confirm", QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No, Answer::Closed},
                      AskCase{Question::Warning, QMessageBox::Close, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok | QMessageBox::Cancel, Answer::Closed},
                      AskCase{Question::WarningOkOnly, QMessageBox::Ok, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok, Answer::Ok},
                      AskCase{Question::WarningOkOnly, QMessageBox::NoButton, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok, Answer::Ok},
                      AskCase{Question::WarningOkOnly, QMessageBox::Close, "Warning", QMessageBox::Warning,
                              QMessageBox::Ok, Answer::Closed}),
    [](const auto& info) { return NameOf(info.param); });

TEST_F(MainForm, ClosingTheWindowClosesTheServerFile) {
    Open();
    bool closed = false;
    QObject::connect(form.get(), &TMainForm::Closed, [&] { closed = true; });
    // Closing the window emits Closed, unlike Exit in the commands tests, which emits Terminated
    // instead.
    form->close();
    EXPECT_TRUE(closed);
}

// ---- choosing a server ----

TEST_F(MainForm, PressOnACheckBoxChoosesThatServer) {
    Open();
    TCheckListBox* list = test::Find<TCheckListBox>(*form, "ServerList");
    // A press on row 1's check box chooses Kelmfest -GX-. Its address goes to the registry, its
    // name to the server file, and both show in the list and the status.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CheckBoxRect(1).center());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(RegistryServer(), "192.0.2.45");
    EXPECT_EQ(CheckedRows(), std::vector<int>{1});
    EXPECT_EQ(SavedCurrentServer(), "Kelmfest -GX-");
    EXPECT_EQ(StatusText(), QString::fromUtf8("Current Server  \u00B7  Kelmfest -GX-"));

    // The current row's box again: it stays checked and the value is written again.
    std::filesystem::remove(prefix.systemReg());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CheckBoxRect(1).center());
    EXPECT_EQ(RegistryServer(), "192.0.2.45");
    EXPECT_EQ(CheckedRows(), std::vector<int>{1});
}

TEST_F(MainForm, PressOnTheTextOnlyHighlights) {
    Open();
    TCheckListBox* list = test::Find<TCheckListBox>(*form, "ServerList");
    const QString before = StatusText();
    // The press is shifted 20 pixels right of the row's centre, so it lands on the text rather
    // than the check box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(2)).center() + QPoint(20, 0));
    EXPECT_EQ(form->HighlightedRow(), 2);
    EXPECT_EQ(CheckedRows(), std::vector<int>{0});
    // Only highlighting happened: the registry is still unwritten, and the server file keeps the
    // Battle.net written at start-up.
    EXPECT_EQ(RegistryServer(), "(none)");
    EXPECT_EQ(SavedCurrentServer(), "Battle.net");
    EXPECT_EQ(StatusText(), before);
}

TEST_F(MainForm, SpaceAndDoubleClickChoose) {
    Open();
    TCheckListBox* list = test::Find<TCheckListBox>(*form, "ServerList");
    list->SetHighlightedRow(2);
    // Space chooses the highlighted row, here row 2 (Vexmoor), just as a press on its check box
    // would.
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(RegistryServer(), "vexmoor.kelm.example");
    EXPECT_EQ(CheckedRows(), std::vector<int>{2});

    // The double-click goes through the window at form coordinates, mapped from row 1's text in
    // the list's viewport.
    QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                       list->viewport()->mapTo(form.get(),
                                               list->visualItemRect(list->item(1)).center() + QPoint(20, 0)));
    EXPECT_EQ(RegistryServer(), "192.0.2.45");
    EXPECT_EQ(CheckedRows(), std::vector<int>{1});
    EXPECT_EQ(SavedCurrentServer(), "Kelmfest -GX-");
}

TEST_F(MainForm, ARegistryThatCannotBeWrittenIsReportedAndChangesNothingElse) {
    Open();
    // A folder where the registry file should be: nothing can read or replace it.
    std::filesystem::remove(prefix.systemReg());
    std::filesystem::create_directories(prefix.systemReg() / "blocked");
    TCheckListBox* list = test::Find<TCheckListBox>(*form, "ServerList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->CheckBoxRect(2).center());
    // The registry is written first, and its failure stops the rest: the error is reported while
    // the server file and the status keep Battle.net.
    EXPECT_EQ(errors, std::vector<std::string>{"Failed to set data for 'Server List'"});
    EXPECT_EQ(SavedCurrentServer(), "Battle.net");
    EXPECT_EQ(StatusText(), QString::fromUtf8("Current Server  \u00B7  Battle.net"));
}

// ---- hover feedback ----

class Hover : public MainForm {
protected:
    // Every hover test starts with the pointer on the background picture at (4, 4), which arms the
    // hover cue.
    void SetUp() override {
        Open();
        QTest::mouseMove(form->windowHandle(), QPoint(4, 4));  // the background picture
        QApplication::processEvents();
    }
    // Moves the pointer to (3, 3) plus the offset inside the control, in form coordinates, then
    // lets the events run.
    void MoveOver(QWidget* control, QPoint offset = {}) {
        QTest::mouseMove(form->windowHandle(), control->mapTo(form.get(), QPoint(3, 3) + offset));
        QApplication::processEvents();
    }
    // Counts only MouseOver cues, so click cues recorded along the way do not affect hover counts.
    int HoverCues() { return static_cast<int>(std::count(cues.begin(), cues.end(), Cue::MouseOver)); }
};

TEST_F(Hover, OneCuePerVisitFromTheBackground) {
    // All three points lie inside the 60×13 BtnAdd, so this is one visit and plays one cue.
    MoveOver(test::Find<THyperLabel>(*form, "BtnAdd"));
    MoveOver(test::Find<THyperLabel>(*form, "BtnAdd"), {20, 2});
    MoveOver(test::Find<THyperLabel>(*form, "BtnAdd"), {40, 5});
    EXPECT_EQ(HoverCues(), 1);
    EXPECT_EQ(test::Find<THyperLabel>(*form, "BtnAdd")->TextColor(), layout::kWhite);

    // (183, 31) lies between BtnAdd (y 16–28) and BtnDelete (y 33–45). That background re-arms the
    // cue, so BtnDelete plays the second one.
    QTest::mouseMove(form->windowHandle(), QPoint(183, 31));  // background between BtnAdd and BtnDelete
    QApplication::processEvents();
    EXPECT_EQ(test::Find<THyperLabel>(*form, "BtnAdd")->TextColor(), layout::kGreen);
    MoveOver(test::Find<THyperLabel>(*form, "BtnDelete"));
    EXPECT_EQ(HoverCues(), 2);
}

TEST_F(Hover, EveryBoundButtonPlaysTheCueOncePerVisit) {
    // BtnAboutOK and BtnLaunchSC share one place, so only one is shown at a time, and each is
    // checked while it is the one showing.
    form->SetVisible(Control::BtnAboutOK, true);
    form->SetVisible(Control::BtnLaunchSC, false);
    int expected = 0;
    for (THyperLabel* button :
         {test::Find<THyperLabel>(*form, "BtnAdd"), test::Find<THyperLabel>(*form, "BtnDelete"),
          test::Find<THyperLabel>(*form, "BtnEdit"), test::Find<THyperLabel>(*form, "btnPing"),
          test::Find<THyperLabel>(*form, "BtnMenu"), test::Find<THyperLabel>(*form, "BtnWeb"),
          test::Find<THyperLabel>(*form, "BtnEmail"), test::Find<THyperLabel>(*form, "BtnAboutOK")}) {
        SCOPED_TRACE(button->text().toStdString());
        // Going back to the background before each button re-arms the cue. The two moves inside
        // the button then add exactly one.
        QTest::mouseMove(form->windowHandle(), QPoint(4, 4));
        MoveOver(button);
        MoveOver(button, {10, 1});
        EXPECT_EQ(HoverCues(), ++expected);
    }
    form->SetVisible(Control::BtnAboutOK, false);
    form->SetVisible(Control::BtnLaunchSC, true);
    QTest::mouseMove(form->windowHandle(), QPoint(4, 4));
    MoveOver(test::Find<THyperLabel>(*form, "BtnLaunchSC"));
    EXPECT_EQ(HoverCues(), ++expected);
}

// The list and the status line do not re-arm the cue: after BtnAdd, BtnEdit stays silent until the
// pointer crosses the background.
TEST_F(Hover, NoNewCueWithoutPassingOverTheBackground) {
    MoveOver(test::Find<THyperLabel>(*form, "BtnAdd"));
    MoveOver(test::Find<TCheckListBox>(*form, "ServerList"));
    MoveOver(test::Find<QLabel>(*form, "LblStatus"));
    MoveOver(test::Find<THyperLabel>(*form, "BtnEdit"));
    EXPECT_EQ(HoverCues(), 1);
}

// Inside the server panel the OK and Cancel buttons still change colour but never play the hover
// cue.
TEST_F(Hover, PanelButtonsLightUpButStaySilent) {
    form->SetVisible(Control::BtnLaunchSC, false);
    form->SetVisible(Control::AddPanel, true);
    QApplication::processEvents();
    for (THyperLabel* button : {test::Find<THyperLabel>(*form, "BtnOk"), test::Find<THyperLabel>(*form, "BtnCancel")}) {
        MoveOver(button);
        EXPECT_EQ(button->TextColor(), layout::kWhite);
        MoveOver(test::Find<QFrame>(*form, "AddPanel"));
        EXPECT_EQ(button->TextColor(), layout::kGreen);
    }
    EXPECT_EQ(HoverCues(), 0);
    // Over the panel the sound is not re-armed: a button after it stays silent.
    form->HoverSoundPlayed = true;
    form->SetVisible(Control::AddPanel, false);
    form->SetVisible(Control::BtnLaunchSC, true);
    MoveOver(test::Find<THyperLabel>(*form, "BtnLaunchSC"));
    EXPECT_EQ(HoverCues(), 0);
}

TEST_F(Hover, TheBackgroundHidesThisWindowsPopupsButNotQuickHelp) {
    QWidget help;
    help.resize(50, 50);
    help.show();
    form->SetHelpForm(&help);
    // The pop-up is a child of the form, so it is destroyed with the form.
    auto* popup = new QWidget(form.get(), Qt::Popup);
    popup->resize(40, 40);
    popup->show();
    // A shown pop-up takes the pointer for itself, so the move is handed to the picture directly.
    QLabel* background = test::Find<QLabel>(*form, "imgBackground");
    // The move event is built by hand and sent to the background picture, in that label's own
    // coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), background->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(background, &move);
    // The pop-up closes, the separate help window set with SetHelpForm stays open, and the cue
    // stays armed.
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(help.isVisible());
    EXPECT_FALSE(form->HoverSoundPlayed);
}

}  // namespace
}  // namespace tolvane::ui
