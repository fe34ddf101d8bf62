// The small widgets the main window is built from: the label-button, the limited text box
// and the check list, driven with real mouse and key events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "RecordingLinkOpener.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/LinkLabel.h"

namespace tolvane::ui {
namespace {

TEST(HyperLabel, RecoloursOnEnterAndLeaveAndReportsClicksAndPresses) {
    QWidget window;
    window.resize(200, 100);
    // The label is a child of window and is deleted with it.
    auto* label = new THyperLabel(QStringLiteral("Go"), &window);
    label->setGeometry(10, 10, 60, 13);
    label->SetColorLeave(Qt::green);
    label->SetColorEnter(Qt::white);
    window.show();

    // The enter event is sent directly, so no real pointer movement is needed; entering switches
    // to the enter colour, and leaving restores the leave colour.
    QEnterEvent enter(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
    QApplication::sendEvent(label, &enter);
    EXPECT_EQ(label->TextColor(), QColor(Qt::white));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    EXPECT_EQ(label->TextColor(), QColor(Qt::green));

    QSignalSpy clicks(label, &THyperLabel::Click);
    QSignalSpy presses(label, &THyperLabel::MouseDown);
    QTest::mouseClick(label, Qt::LeftButton, Qt::ShiftModifier, QPoint(7, 4));
    QTest::mouseClick(label, Qt::RightButton, Qt::NoModifier, QPoint(3, 2));
    // Only the left press counts as a Click, while both presses raise MouseDown.
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(presses.count(), 2);
    // MouseDown's arguments are the button, the modifiers and the local position, in that order.
    EXPECT_EQ(presses[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(presses[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(presses[0][2].toPoint(), QPoint(7, 4));
    EXPECT_EQ(presses[1][0].value<Qt::MouseButton>(), Qt::RightButton);

    // Pressed on the label, released elsewhere: no click.
    QTest::mousePress(label, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // (100, 50) lies outside the label's 60x13 area.
    QTest::mouseRelease(label, Qt::LeftButton, Qt::NoModifier, QPoint(100, 50));
    EXPECT_EQ(clicks.count(), 1);
}

TEST(LinkLabel, OpensItsAddressOnALeftPressOnly) {
    test::RecordingLinkOpener opener;
    TLinkLabel link(QStringLiteral("someone"), QStringLiteral("mailto:someone@example.org"), opener);
    // A right click opens nothing; a left click opens exactly the label's address, once.
    QTest::mouseClick(&link, Qt::RightButton);
    EXPECT_TRUE(opener.opened.empty());
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(opener.opened, std::vector<QUrl>{QUrl(QStringLiteral("mailto:someone@example.org"))});
}

class TextBox : public ::testing::Test {
protected:
    void SetUp() override {
        box.SetMaxLength(25);
        // The box is shown and focused so that QTest key events reach it.
        box.show();
        box.setFocus();
    }
    THyperTextBox box;
};

TEST_F(TextBox, TypingStopsAtTheLimit) {
    // Thirty characters are typed and only the first 25, "a" to "y", are kept.
    QTest::keyClicks(&box, QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"));
    EXPECT_EQ(box.text(), QStringLiteral("abcdefghijklmnopqrstuvwxy"));
    // Backspace frees one place, so of "!?" only "!" fits.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, QStringLiteral("!?"));
    EXPECT_EQ(box.text(), QStringLiteral("abcdefghijklmnopqrstuvwx!"));
}

TEST_F(TextBox, PastingKeepsOnlyWhatFitsAtTheCursor) {
    box.setText(QStringLiteral("0123456789abcdefghij"));  // 20 characters
    box.setCursorPosition(10);
    QApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJ"));
    // The box holds 20 of 25 characters, so only 5 of the 10 pasted ("ABCDE") are inserted at
    // position 10; the cursor ends after them at 15.
    box.paste();
    EXPECT_EQ(box.text(), QStringLiteral("0123456789ABCDEabcdefghij"));
    EXPECT_EQ(box.cursorPosition(), 15);
}

TEST_F(TextBox, TextFromTheProgramIsNotCutButCannotGrowByTyping) {
    const QString longName = QStringLiteral("a name of thirty characters!!!");
    // setText keeps all 30 characters even though that is over the limit.
    box.setText(longName);
    EXPECT_EQ(box.text(), longName);
    box.end(false);
    // Typing at the end adds nothing while the text is over the limit, but Backspace still removes
    // a character, leaving 29.
    QTest::keyClicks(&box, QStringLiteral("x"));
    EXPECT_EQ(box.text(), longName);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.text(), longName.left(29));
}

// The check list and how the user's actions raise the choice.
class CheckList : public ::testing::Test {
protected:
    void SetUp() override {
        // 65 px of height at 13 px per row holds five rows.
        list.setGeometry(0, 0, 132, 65);
        for (const char* name : {"Battle.net", "Kelmfest -GX-", "Vexmoor"}) list.AddRow(QString::fromLatin1(name));
        list.show();
        // Both signals record the row highlighted at the moment they fire, which shows the
        // highlight was already set.
        QObject::connect(&list, &TCheckListBox::ClickCheck, [this] { choices << list.HighlightedRow(); });
        QObject::connect(&list, &TCheckListBox::DoubleClick, [this] { choices << list.HighlightedRow(); });
    }
    QPoint BoxOf(int row) { return list.CheckBoxRect(row).center(); }
    // The point is 30 px right of the row's centre, so it lands on the text and not on the check
    // box.
    QPoint TextOf(int row) { return list.visualItemRect(list.item(row)).center() + QPoint(30, 0); }
    // A double click as the window system delivers it: press, release, press, double click, release.
    void DoubleClickAt(QPoint viewportPoint) {
        // The list is its own top-level window, so the point is given in list coordinates to the
        // window handle.
        QTest::mouseDClick(list.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                           list.viewport()->mapTo(&list, viewportPoint));
    }
    std::vector<bool> Marks() {
        std::vector<bool> m;
        for (int r = 0; r < list.count(); ++r) m.push_back(list.IsChecked(r));
        return m;
    }

    TCheckListBox list;
    QList<int> choices;  // the highlighted row each time the choice ran
};

TEST_F(CheckList, RowsAreThirteenPixelsAndFiveFit) {
    EXPECT_EQ(list.visualItemRect(list.item(1)).top(), 13);
    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 13);
    EXPECT_EQ(list.HighlightedRow(), -1);
    EXPECT_FALSE(list.verticalScrollBar()->isVisible());
    for (int i = 0; i < 3; ++i) list.AddRow(QStringLiteral("more"));
    // With six rows, one more than fits, the scroll bar appears once pending events are processed.
    QApplication::processEvents();
    EXPECT_TRUE(list.verticalScrollBar()->isVisible());
}

TEST_F(CheckList, PressOnACheckBoxHighlightsTogglesThenChooses) {
    // A single press on row 1's box moves the highlight, toggles the mark and raises the choice
    // once.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, BoxOf(1));
    EXPECT_EQ(choices, QList<int>{1});
    EXPECT_EQ(Marks(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(list.HighlightedRow(), 1);
}

TEST_F(CheckList, PressOnTheTextOnlyMovesTheHighlight) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, TextOf(2));
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(list.HighlightedRow(), 2);
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, false}));
    // Keyboard movement changes the highlight without raising the choice.
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(list.HighlightedRow(), 1);
    EXPECT_TRUE(choices.isEmpty());
}

TEST_F(CheckList, SpaceChoosesOnlyWithAHighlightedRow) {
    list.setFocus();
    // With no highlighted row (-1), Space does nothing.
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(choices.isEmpty());
    list.SetHighlightedRow(2);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_EQ(choices, QList<int>{2});
    EXPECT_TRUE(list.IsChecked(2));
}

TEST_F(CheckList, DoubleClickOnTextChoosesOnceAndOnABoxThreeTimes) {
    // On the text, only the double click itself raises the choice.
    DoubleClickAt(TextOf(2));
    EXPECT_EQ(choices, QList<int>{2});
    choices.clear();
    DoubleClickAt(BoxOf(0));
    // First press toggles and chooses, the second press again, then the double click.
    EXPECT_EQ(choices, (QList<int>{0, 0, 0}));
}

TEST_F(CheckList, MarksSetByTheProgramRaiseNothing) {
    QSignalSpy changed(&list, &QListWidget::itemChanged);
    // Marks set from code change the rows but raise neither ClickCheck nor DoubleClick.
    list.SetChecked(0, true);
    list.SetChecked(0, false);
    list.SetChecked(2, true);
    EXPECT_TRUE(choices.isEmpty());
    EXPECT_EQ(Marks(), (std::vector<bool>{false, false, true}));
}

}  // namespace
}  // namespace tolvane::ui
