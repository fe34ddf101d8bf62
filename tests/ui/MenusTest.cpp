// The popup menus as real Qt menus on the offscreen platform.
#include <ostream>
#include <string>
#include <vector>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "RecordingLinkOpener.h"
#include "ui/Menus.h"

namespace tolvane::ui {
namespace {

using test::RecordingLinkOpener;

// Captions of a menu's entries in order, separators as "-".
std::vector<std::string> Entries(const QMenu& menu) {
    std::vector<std::string> out;
    for (const QAction* action : menu.actions())
        out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
    return out;
}

std::vector<QAction*> Items(const QMenu& menu) {
    std::vector<QAction*> out;
    for (QAction* action : menu.actions())
        if (!action->isSeparator()) out.push_back(action);
    return out;
}

// --- The command menu --------------------------------------------------------------------------

class CommandMenuTest : public ::testing::Test {
protected:
    // Each closure records a fixed name into ran, so the order of ran shows which command each
    // menu item ran.
    CommandMenuTest() {
        // The outer lambda makes one closure per name; the name pointer comes from a string
        // literal and stays valid for the fixture's life.
        auto record = [this](const char* name) { return [this, name] { ran.push_back(name); }; };
        commands = {record("QuickHelp"), record("DeleteBnCache"), record("Reset"),
                    record("Uninstall"), record("About"),         record("Exit")};
        // The menu is a child of window, so it is deleted with window; window is declared after
        // ran and commands, so it is destroyed before the closures' targets.
        menu = BuildPopupMenu(commands, &window);
    }

    std::vector<std::string> ran;
    MenuCommands commands;
    QWidget window;
    // Non-owning; window owns the menu.
    QMenu* menu;
};

// Nine entries are the six commands plus three separators.
TEST_F(CommandMenuTest, NineEntriesInOrderEachRunningItsCommand) {
    EXPECT_EQ(Entries(*menu), (std::vector<std::string>{"&Quick Help", "-", "&Delete B.net Cache", "&Reset Servers",
                                                        "&Uninstall Tolvane", "-", "&About Tolvane", "-", "E&xit"}));
    EXPECT_EQ(menu->parent(), &window);
    // Triggering the items in menu order and getting the command order back shows that item i runs
    // command i.
    for (QAction* action : Items(*menu)) action->trigger();
    EXPECT_EQ(ran, (std::vector<std::string>{"QuickHelp", "DeleteBnCache", "Reset", "Uninstall", "About", "Exit"}));

    // Only the Quick Help item carries a shortcut, F1; every other item has none.
    const auto items = Items(*menu);
    EXPECT_EQ(items[0]->shortcut(), QKeySequence(Qt::Key_F1));
    for (size_t i = 1; i < items.size(); ++i) EXPECT_TRUE(items[i]->shortcut().isEmpty()) << i;
}

// F1 is pressed once on the window and once inside a focused child, and each press must run Quick
// Help without opening the menu.
TEST_F(CommandMenuTest, F1RunsQuickHelpWhereverTheFocusIsInTheWindow) {
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit;
    layout->addWidget(box);
    window.show();
    // The window has to be active before key events reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_F1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_F1);

    EXPECT_EQ(ran, (std::vector<std::string>{"QuickHelp", "QuickHelp"}));
    EXPECT_FALSE(menu->isVisible());
}

// --- The link menus ----------------------------------------------------------------------------

struct LinkMenuCase {
    const char* label;
    QMenu* (*build)(LinkOpener&, QWidget*);
    const char* objectName;
    std::vector<int> separators;  // positions among the entries
    int items;
    const char* scheme;
};
void PrintTo(const LinkMenuCase& c, std::ostream* os) { *os << c.label; }

class LinkMenuTest : public ::testing::TestWithParam<LinkMenuCase> {};

TEST_P(LinkMenuTest, GroupsOfItemsEachOpeningItsFixedReservedAddress) {
    const LinkMenuCase& c = GetParam();
    RecordingLinkOpener opener;
    QWidget window;
    // The builder receives the recording opener, so every address an item opens lands in
    // opener.opened.
    QMenu* menu = c.build(opener, &window);
    EXPECT_EQ(menu->objectName(), QLatin1String(c.objectName));

    const QList<QAction*> entries = menu->actions();
    // For example, Web has 14 items and 2 separators, so 16 actions; Email has 4 and 2, so 6.
    ASSERT_EQ(entries.size(), c.items + static_cast<int>(c.separators.size()));
    for (int i = 0; i < entries.size(); ++i) {
        // An index is a separator exactly when it is listed in c.separators.
        const bool separator = std::find(c.separators.begin(), c.separators.end(), i) != c.separators.end();
        EXPECT_EQ(entries[i]->isSeparator(), separator) << i;
    }

    const auto items = Items(*menu);
    for (QAction* item : items) {
        EXPECT_FALSE(item->text().isEmpty());
        item->trigger();
    }
    // One recorded address per item means the triggers together opened exactly as many addresses
    // as there are items.
    ASSERT_EQ(opener.opened.size(), static_cast<size_t>(c.items));
    for (const QUrl& address : opener.opened) {
        SCOPED_TRACE(address.toString().toStdString());
        EXPECT_TRUE(address.isValid());
        EXPECT_EQ(address.scheme(), QLatin1String(c.scheme));
        const QString host = address.scheme() == QLatin1String("mailto") ? address.path().section(QLatin1Char('@'), 1)
                                                                         : address.host();
        // Every address must be on the reserved ".example" domain.
        EXPECT_TRUE(host.endsWith(QLatin1String(".example")));
    }
}

// Web separators at 6 and 12 make groups of 6, 5 and 3 items (14). Email separators at 1 and 4
// make groups of 1, 2 and 1 (4). The last argument names each instance by its label.
INSTANTIATE_TEST_SUITE_P(Menus, LinkMenuTest,
                         ::testing::Values(LinkMenuCase{"Web", &BuildPopupWeb, "PopupWeb", {6, 12}, 14, "https"},
                                           LinkMenuCase{"Email", &BuildPopupEmail, "PopupEmail", {1, 4}, 4, "mailto"}),
                         [](const auto& info) { return std::string(info.param.label); });

// Web addresses are compared pairwise. Mail entries 0 and 2 share an address, and entries 1 and 3
// each differ from it.
TEST(LinkMenuAddresses, WebItemsAreDistinctAndReportingAWinGoesToTheThirdMailbox) {
    const auto& web = WebLinks();
    for (size_t i = 0; i < web.size(); ++i)
        for (size_t j = i + 1; j < web.size(); ++j) EXPECT_NE(web[i].address, web[j].address) << i << " " << j;
    const auto& mail = MailLinks();
    EXPECT_EQ(mail[0].address, mail[2].address);
    EXPECT_NE(mail[1].address, mail[2].address);
    EXPECT_NE(mail[3].address, mail[2].address);
}

// --- Opening a menu at a press -----------------------------------------------------------------

// Inspects a menu once it shows, then closes it.
struct OpenMenuProbe {
    // aboutToShow fires before the menu is placed, so the geometry is read from a zero-delay timer
    // once control returns to the event loop. The menu is the timer's context object, so the timer
    // is dropped if the menu is deleted first.
    explicit OpenMenuProbe(QMenu& m) : menu(m) {
        QObject::connect(&menu, &QMenu::aboutToShow, &menu, [this] {
            QTimer::singleShot(0, &menu, [this] {
                shownAt = menu.geometry();
                wasVisible = menu.isVisible();
                ++opened;
                // Closing here keeps the popup from staying open after the reading.
                menu.close();
            });
        });
    }
    QMenu& menu;
    QRect shownAt;
    bool wasVisible = false;
    int opened = 0;
};

TEST(MenuPosition, OpensHorizontallyCentredWithItsTopEdgeAtThePoint) {
    RecordingLinkOpener opener;
    QWidget window;
    QMenu* menu = BuildPopupWeb(opener, &window);
    OpenMenuProbe probe(*menu);
    // The point is 150 px above the screen centre, so the menu has room below it and is not pushed
    // aside to fit the screen.
    const QPoint point = QGuiApplication::primaryScreen()->geometry().center() - QPoint(0, 150);

    PopupCentredAt(*menu, point);

    // This is checked straight after the call, so the probe's timer has already run by the time
    // PopupCentredAt returns.
    ASSERT_EQ(probe.opened, 1);
    EXPECT_TRUE(probe.wasVisible);
    EXPECT_EQ(probe.shownAt.top(), point.y());
    // One pixel of slack allows for rounding when the menu's width is odd.
    EXPECT_LE(std::abs(probe.shownAt.center().x() - point.x()), 1);
    // Showing the menu must not trigger any item.
    EXPECT_TRUE(opener.opened.empty());
}

// A label-button stand-in that hands its presses to the menu logic.
class PressLabel : public QLabel {
public:
    PressLabel(QMenu& menu, MenuButtonPress feedback) : menu_(menu), feedback_(std::move(feedback)) {}

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The press position is passed in the label's own coordinates; the test later maps it to
        // global coordinates to check where the menu opened.
        MenuButtonMouseDown(*this, event->button(), event->position().toPoint(), menu_, feedback_);
    }

private:
    // The menu must outlive the label; in the test both belong to the same window.
    QMenu& menu_;
    MenuButtonPress feedback_;
};

TEST(MenuButtonPressTest, AnyPressClicksAndTurnsGreenOnlyALeftPressOpensTheMenu) {
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        SCOPED_TRACE(static_cast<int>(button));
        // Each button gets a fresh window, menu and probe, all destroyed at the end of the
        // iteration.
        QWidget window;
        RecordingLinkOpener opener;
        QMenu* menu = BuildPopupEmail(opener, &window);
        OpenMenuProbe probe(*menu);
        std::vector<std::string> feedback;
        auto* label =
            new PressLabel(*menu, {[&] { feedback.push_back("click"); }, [&] { feedback.push_back("green"); }});
        label->setParent(&window);
        label->setGeometry(222, 64, 60, 13);
        window.resize(300, 126);
        // The window is placed near the screen centre so a menu opened under the label fits
        // without being shifted.
        window.move(QGuiApplication::primaryScreen()->geometry().center() - QPoint(150, 150));
        window.show();
        // The window must be exposed so that mapToGlobal gives its real position.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        const QPoint press(17, 5);
        QTest::mousePress(label, button, {}, press);  // no release: the menu opens on the press

        // Every button gives both feedbacks, click first and green second.
        EXPECT_EQ(feedback, (std::vector<std::string>{"click", "green"}));
        if (button == Qt::LeftButton) {
            ASSERT_EQ(probe.opened, 1);
            const QPoint global = label->mapToGlobal(press);
            EXPECT_EQ(probe.shownAt.top(), global.y());
            EXPECT_LE(std::abs(probe.shownAt.center().x() - global.x()), 1);
        } else {
            EXPECT_EQ(probe.opened, 0);
        }
        // Releasing the button leaves no button held when the next iteration starts.
        QTest::mouseRelease(label, button, {}, press);
    }
}

}  // namespace
}  // namespace tolvane::ui
