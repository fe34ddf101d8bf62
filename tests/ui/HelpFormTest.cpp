// The quick-help window as a real widget on the offscreen platform.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

#include "LayoutColors.h"
#include "ui/HelpUnit.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/WrappingTabBar.h"

namespace tolvane::ui {
namespace {

// Each test gets a fresh, unshown THelpForm whose constructor takes the callback it calls for its
// click sound.
class HelpFormTest : public ::testing::Test {
protected:
    // Splitting on '\n' turns a memo that ends in a newline into a last empty entry; page 5's
    // expected lines end with "" for that reason.
    QStringList MemoLines(int index) const { return form.memo(index)->toPlainText().split(QLatin1Char('\n')); }
    WrappingTabBar* tabBar() const { return form.pageControl()->tabBar(); }
    // The click lands at the centre of the tab's own rectangle, so it goes through the tab bar's
    // mouse handling as a user's click would.
    void ClickTab(int index) { QTest::mouseClick(tabBar(), Qt::LeftButton, {}, tabBar()->tabRect(index).center()); }
    // This reads the stacked widget's current page, which is what is actually on screen, rather
    // than trusting the page control's currentIndex.
    QWidget* ShownPage() const { return form.pageControl()->findChild<QStackedWidget*>()->currentWidget(); }

    // Each click remembers the page showing when it played.
    std::vector<int> clicks;
    // The form is declared after clicks, so clicks is already constructed when the lambda later
    // pushes into it. The lambda reads form only when it is called, after construction.
    THelpForm form{[this] { clicks.push_back(form.pageControl()->currentIndex()); }};
};

// --- The texts ---------------------------------------------------------------------------------

struct MemoCase {
    // This is the 0-based tab index, so 1 is the Add page.
    int page;
    QStringList lines;
};

// The table is built once, on the first call, and handed out by reference to every test.
const std::vector<MemoCase>& GivenMemos() {
    static const std::vector<MemoCase> memos{
        {1,
         {"    The Add button will allow you to add a new server to your list ",
          "of servers.  Simply click the button and enter in the required ",
          "information.  After you've typed in the information and made ",
          "sure it is correct just click OK and the new server will now be ",
          "on your list available for use.  Note: you can only have up to 10 ", "servers on your list."}},
        {2,
         {"    The Delete button will allow you to delete servers from your ",
          "server list.  Simply select the server that you would like to ",
          "delete and click the Delete button.  Use this to remove ",
          "unwanted or dead servers.  Note: you can not delete the ", "Battle.net server."}},
        {3,
         {"    The Edit button will allow you to edit a server on your list of ",
          "servers.  Simply select the server to edit, click the Edit button, ",
          "edit the information you would like to change, and click OK.  ",
          "Note: you can not edit the Battle.net server."}},
        {4,
         {"    The Ping button will allow you to ping a server on your server ",
          "list.  First select the server you would like to ping, then click the ",
          "Ping button.  The status bar on the bottom left will show you ",
          "the results of the ping.  Remember however, that just because ",
          "a server has a good ping, does not necessarily mean that ",
          "server is currently running the Starcraft server software.  Note: ",
          "you can not ping the Battle.net server."}},
        {5,
         {"    The Menu button gives you access to several Tolvane ",
          "functions.  Quick Help opens this help window.  Delete B.Net ",
          "Cache can be used between server changes to improve ",
          "performance (it will not harm anything).  Reset Servers will ",
          "restore Tolvane's original server settings (this will erase any ",
          "changes you have made).  That last 3 menu items are ", "self-explanatory.", ""}},
        {8,
         {"    Use the Play Starcraft button to launch a game of Starcraft.  ",
          "If Starcraft is already open then this will bring it back up.  ",
          "Whatever server has a check by it (your current server) will be ",
          "the server Starcraft uses when you choose to play a multiplayer ",
          "game.  If you want to change servers while Starcraft is running, ",
          "ALT-TAB out of it, change the current server with Tolvane, ",
          "and click Play Starcraft.  Starcraft will activate and you can ", "then play on the new server."}},
        {9,
         {"    Before you E-mail me any errors/bugs please be sure to read ",
          "through all of the help available here.  If you open Tolvane ",
          "and are getting an error and/or your list of servers is messed ",
          "up, use Reset Servers on the Menu.  If you are experiencing ",
          "connection problems it will sometimes help to use Delete B.net ",
          "Cache, also on the Menu.  Finally, if you have a problem which ",
          "you can not resolve please E-mail me and describe the ", "situation as best you can."}},
    };
    return memos;
}

TEST_F(HelpFormTest, GivenMemosHoldEveryLineExactly) {
    for (const auto& [page, lines] : GivenMemos()) {
        SCOPED_TRACE(page);
        const QStringList shown = MemoLines(page);
        // The counts are asserted first so the loop below never indexes past either list.
        ASSERT_EQ(shown.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(shown[i].toStdString(), lines[i].toStdString()) << "line " << i + 1;
    }
}

TEST_F(HelpFormTest, OwnPagesFollowTheLineStyle) {
    // Pages 0, 6 and 7 have no fixed text here; only their shape is checked, with 7, 5 and 5
    // lines.
    for (const auto& [page, count] : std::vector<std::pair<int, int>>{{0, 7}, {6, 5}, {7, 5}}) {
        SCOPED_TRACE(page);
        const QStringList lines = MemoLines(page);
        ASSERT_EQ(lines.size(), count);
        // The first line must open with exactly four blanks: index 4 must not be a fifth one.
        EXPECT_TRUE(lines.first().startsWith(QLatin1String("    ")) && lines.first()[4] != QLatin1Char(' '));
        // Every line but the last must end in a blank; the last ends in a full stop with none
        // after it.
        for (int i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].endsWith(QLatin1Char(' '))) << "line " << i + 1;
        EXPECT_FALSE(lines.last().endsWith(QLatin1Char(' ')));
        EXPECT_TRUE(lines.last().endsWith(QLatin1Char('.')));
    }
}

TEST_F(HelpFormTest, PagesAreTheTenTabSheetsWithTheirMemos) {
    const QStringList captions{"General", "Add", "Delete", "Edit", "Ping", "Menu", "Web", "E-Mail", "Play", "Errors"};
    PageControl* pages = form.pageControl();
    ASSERT_EQ(pages->count(), 10);
    EXPECT_EQ(pages->currentIndex(), 0);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tabBar()->tabText(i), captions[i]);
        // Object names count from 1, so page i is TabSheet(i + 1).
        EXPECT_EQ(pages->page(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
        QPlainTextEdit* memo = form.memo(i);
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->parentWidget(), pages->page(i));
        // A memo of 298 by 106 placed at (2, 2) needs a page of at least 300 by 108, which the tab
        // test checks.
        EXPECT_EQ(memo->geometry(), QRect(2, 2, 298, 106));
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_EQ(memo->frameShape(), QFrame::NoFrame);
        EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        EXPECT_EQ(memo->palette().color(QPalette::Base), test::layout::kNavy);
        EXPECT_EQ(memo->palette().color(QPalette::Text), test::layout::kWhite);
    }
}

TEST_F(HelpFormTest, EveryLineShowsWholeOnOneRowOfItsMemo) {
    // The form is shown first so the memos have real sizes. Each page is made current before its
    // memo is measured.
    form.ShowQuickHelp();
    for (int page = 0; page < THelpForm::kPageCount; ++page) {
        SCOPED_TRACE(page);
        form.pageControl()->setCurrentIndex(page);
        QPlainTextEdit* memo = form.memo(page);
        QAbstractTextDocumentLayout* layout = memo->document()->documentLayout();
        qreal bottom = 0;
        for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
            const QRectF box = layout->blockBoundingRect(block);
            // One layout line per block means widget-width wrapping never breaks a given line.
            EXPECT_EQ(block.layout()->lineCount(), 1) << block.text().toStdString();
            bottom += box.height();
        }
        // The scroll bars are off, so the summed block heights must fit the viewport or the bottom
        // text could not be reached.
        EXPECT_LE(bottom, memo->viewport()->height());
    }
}

// --- The window --------------------------------------------------------------------------------

TEST_F(HelpFormTest, WindowIsAFixedSmallToolWithOnlyACloseButton) {
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Tolvane | Quick Help"));
    EXPECT_TRUE(form.isWindow());
    EXPECT_FALSE(form.isVisible());
    // Equal minimum and maximum sizes fix the window at 310 by 156.
    EXPECT_EQ(form.size(), QSize(310, 156));
    EXPECT_EQ(form.minimumSize(), QSize(310, 156));
    EXPECT_EQ(form.maximumSize(), QSize(310, 156));
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    // Without WA_QuitOnClose, closing this window never counts toward ending the application when
    // the last window closes.
    EXPECT_FALSE(form.testAttribute(Qt::WA_QuitOnClose));
    EXPECT_EQ(form.pageControl()->geometry(), QRect(0, 0, 310, 156));
    // The expected size depends on the font the platform gives: 8 points for this family,
    // otherwise 11 pixels.
    if (form.font().family() == QLatin1String("MS Sans Serif")) EXPECT_EQ(form.font().pointSize(), 8);
    else EXPECT_EQ(form.font().pixelSize(), 11);
}

TEST_F(HelpFormTest, IconIsItsOwn32PixelImage) {
    const QList<QSize> sizes = form.windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    const QImage own = form.windowIcon().pixmap(32, 32).toImage();
    const QImage mainWindows = QIcon(QStringLiteral(":/assets/tolvane.ico")).pixmap(32, 32).toImage();
    // The resource must load; otherwise the inequality below would pass against a null image.
    ASSERT_FALSE(mainWindows.isNull());
    EXPECT_NE(own, mainWindows);
}

TEST_F(HelpFormTest, TabsOf61PixelsWrapOntoTwoRowsAboveAFullPage) {
    EXPECT_EQ(tabBar()->tabsPerRow(), 5);
    EXPECT_EQ(tabBar()->rowCount(), 2);
    for (int i = 0; i < 10; ++i) {
        // Tab i sits at column i % 5 and row i / 5; for example, tab 7 is at (122, kRowHeight).
        EXPECT_EQ(tabBar()->tabRect(i).size(), QSize(61, WrappingTabBar::kRowHeight)) << i;
        EXPECT_EQ(tabBar()->tabRect(i).topLeft(), QPoint(i % 5 * 61, i / 5 * WrappingTabBar::kRowHeight)) << i;
    }
    // x = 307 lies past the fifth tab's right edge at 305, so the tabs are not stretched to fill
    // the row.
    EXPECT_EQ(tabBar()->tabAt(QPoint(61 * 5 + 2, 5)), -1);
    // Every page has room for its memo.
    const QRect page = form.pageControl()->page(0)->geometry();
    EXPECT_GE(page.width(), 300);
    EXPECT_GE(page.height(), 108);
    // QRect::bottom() is top + height - 1, so this lets the page stack touch the tab bar but never
    // overlap it.
    EXPECT_GE(form.pageControl()->findChild<QStackedWidget*>()->geometry().top(), tabBar()->geometry().bottom());
}

TEST_F(HelpFormTest, NarrowStripWrapsOntoMoreRows) {
    WrappingTabBar bar;
    for (int i = 0; i < 7; ++i) bar.addTab(QString::number(i));
    // At 427 pixels all seven 61-pixel tabs fit on 1 row. At 200, three fit per row, so 3 rows are
    // needed. At 121 and at 10, one fits per row, so 7 rows are needed. A strip narrower than a
    // tab still holds one tab, never zero.
    for (const auto& [width, rows] : std::vector<std::pair<int, int>>{{61 * 7, 1}, {200, 3}, {121, 7}, {10, 7}}) {
        // heightForWidth is applied first so the row count is read at the height the bar would
        // take.
        bar.resize(width, bar.heightForWidth(width));
        EXPECT_EQ(bar.rowCount(), rows) << width;
        EXPECT_EQ(bar.height(), rows * WrappingTabBar::kRowHeight) << width;
    }
}

// --- Behaviour ---------------------------------------------------------------------------------

TEST_F(HelpFormTest, ChangingThePagePlaysOneClickOnceTheNewPageShows) {
    form.ShowQuickHelp();
    ClickTab(6);
    // The recorded index is already 6, so the click plays after the page has changed.
    EXPECT_EQ(clicks, std::vector<int>{6});
    EXPECT_EQ(ShownPage()->objectName(), QStringLiteral("TabSheet7"));

    // Clicking the tab that is already current changes nothing and plays no click.
    ClickTab(6);
    EXPECT_EQ(clicks, std::vector<int>{6});

    tabBar()->setFocus();
    // Left from tab 6 goes to 5. Up from 5 (row 1, column 0) goes to 0.
    QTest::keyClick(tabBar(), Qt::Key_Left);
    EXPECT_EQ(clicks, (std::vector<int>{6, 5}));
    QTest::keyClick(tabBar(), Qt::Key_Up);
    EXPECT_EQ(clicks, (std::vector<int>{6, 5, 0}));
    QTest::keyClick(tabBar(), Qt::Key_Up);  // no row above
    EXPECT_EQ(clicks, (std::vector<int>{6, 5, 0}));

    form.pageControl()->setCurrentIndex(9);  // the program's own switch is silent
    // Only changes made by the user play the click.
    EXPECT_EQ(clicks.size(), 3u);
    EXPECT_EQ(ShownPage()->objectName(), QStringLiteral("TabSheet10"));
}

TEST_F(HelpFormTest, ClosingClicksAndHidesKeepingPageAndPosition) {
    QPointer<THelpForm> alive(&form);
    form.ShowQuickHelp();
    const QRect screen = form.screen()->availableGeometry();
    // The window opens centred on the available screen area, within 2 pixels to allow for
    // rounding.
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);

    ClickTab(3);
    form.move(form.pos() + QPoint(37, -21));
    const QPoint where = form.pos();
    clicks.clear();

    // Closing plays one click and only hides the window. The QPointer would be null had the form
    // been deleted.
    EXPECT_TRUE(form.close());
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(form.isVisible());
    ASSERT_FALSE(alive.isNull());

    // Reopening leaves the page where it was and the window where it was moved, instead of
    // centring it again.
    form.ShowQuickHelp();
    form.ShowQuickHelp();  // already shown: only to the front, no sound
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(form.pageControl()->currentIndex(), 3);
    EXPECT_EQ(ShownPage()->objectName(), QStringLiteral("TabSheet4"));
    EXPECT_EQ(form.pos(), where);
}

TEST_F(HelpFormTest, TabKeyStaysInTheMemo) {
    form.ShowQuickHelp();
    // The window must be active before the focus checks, or the key events are not those of a real
    // focused window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QPlainTextEdit* memo = form.memo(0);
    memo->setFocus();
    ASSERT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(memo->hasFocus());
    // Comparing with the form's own static text shows that the Tab keys put nothing into the memo.
    EXPECT_EQ(MemoLines(0), THelpForm::MemoLines(0));
}

TEST_F(HelpFormTest, CaptionUnderThePointerLightsUp) {
    form.ShowQuickHelp();
    QTest::mouseMove(tabBar(), tabBar()->tabRect(8).center());
    // The hovered tab follows the pointer's moves alone; hovering plays no click, as the last
    // check shows.
    EXPECT_EQ(tabBar()->hoveredIndex(), 8);
    QTest::mouseMove(tabBar(), tabBar()->tabRect(2).center());
    EXPECT_EQ(tabBar()->hoveredIndex(), 2);
    EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace tolvane::ui
