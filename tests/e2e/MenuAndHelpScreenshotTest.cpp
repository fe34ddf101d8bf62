// The command menu and the quick-help window on a real X display: screenshots taken from the
// display itself, saved into the build folder, must show them where and as the program means.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "LayoutColors.h"
#include "Pixels.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/WrappingTabBar.h"

namespace tolvane::ui {
namespace {

namespace layout = test::layout;

void Save(const QImage& image, const char* name) {
    image.save(QStringLiteral(TOLVANE_E2E_OUTPUT "/") + QLatin1String(name));
}

// The lines of text in the area: runs of rows that hold a pixel of the ink, apart from the
// next run by at least two rows without one (a descender may leave a single row between).
int TextLines(const QImage& image, const QRect& area, const std::function<bool(QColor)>& ink) {
    int lines = 0;
    int blankRows = 2;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (CountPixels(image, {area.left(), y, area.width(), 1}, ink) == 0) {
            ++blankRows;
            continue;
        }
        if (blankRows >= 2) ++lines;
        blankRows = 0;
    }
    return lines;
}

class MenuAndHelpScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), nullptr,
                                           [this](const std::string& text) { errors.push_back(text); });
        help = std::make_unique<THelpForm>([] {});
        form->SetHelpForm(help.get());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(errors.empty());
    }

    test::TempPrefix prefix;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<THelpForm> help;
};

TEST_F(MenuAndHelpScreenshot, CommandMenuShowsCentredUnderTheLeftPress) {
    QMenu* menu = test::Find<QMenu>(*form, "PopupMenu");
    const QPoint press(40, 7);  // right of BtnMenu's centre, so that centring shows
    const QPoint pressed = test::Find<THyperLabel>(*form, "BtnMenu")->mapToGlobal(press);
    QImage screen;
    QRect shown;
    // The menu runs its own loop until it closes: look at it from inside that loop, then close it.
    QTimer::singleShot(0, menu, [&] {
        if (QTest::qWaitForWindowExposed(menu)) {
            QTest::qWait(100);
            shown = menu->geometry();
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        }
        menu->hide();
    });
    QTest::mousePress(test::Find<THyperLabel>(*form, "BtnMenu"), Qt::LeftButton, {}, press);
    QTest::mouseRelease(test::Find<THyperLabel>(*form, "BtnMenu"), Qt::LeftButton, {}, press);
    ASSERT_FALSE(screen.isNull()) << "the menu never showed";
    ASSERT_FALSE(menu->isVisible());

    const QRect window = form->frameGeometry();
    Save(screen.copy(window.united(shown).adjusted(-8, -8, 8, 8)), "popup-menu.png");

    // Placed with its top edge at the press point and its middle under it.
    EXPECT_EQ(shown.top(), pressed.y());
    EXPECT_LE(std::abs(shown.center().x() - pressed.x()), 1) << shown.center().x() << " vs " << pressed.x();
    // Drawn there, over the window: the menu's light face, each item's caption in its own place.
    const int area = shown.width() * shown.height();
    EXPECT_GT(CountPixels(screen, shown, [](QColor c) { return c.lightness() > 180; }), area / 2);
    EXPECT_GT(CountPixels(screen, shown, IsDark), 150);
    for (QAction* item : menu->actions()) {
        SCOPED_TRACE(item->text().toStdString());
        const QRect place = menu->actionGeometry(item).translated(shown.topLeft());
        EXPECT_TRUE(shown.contains(place));
        if (item->isSeparator()) EXPECT_EQ(CountPixels(screen, place, IsDark), 0);
        else EXPECT_EQ(TextLines(screen, place, IsDark), 1);
    }
}

TEST_F(MenuAndHelpScreenshot, F1ShowsTheHelpWindowWithTwoRowsOfTabsAndTheFirstPage) {
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help.get()));
    QTest::qWait(100);
    const QImage shot = help->screen()->grabWindow(help->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    Save(shot, "quick-help.png");
    ASSERT_EQ(shot.size(), QSize(310, 156));

    // Ten tabs of 61 pixels, five to a row, each with its caption inside it; nothing right of
    // the fifth tab.
    const WrappingTabBar* tabs = help->pageControl()->tabBar();
    for (int i = 0; i < THelpForm::kPageCount; ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        const QRect tab(tabs->mapTo(help.get(), tabs->tabRect(i).topLeft()), tabs->tabRect(i).size());
        EXPECT_EQ(tab.top(), i / 5 * WrappingTabBar::kRowHeight);
        EXPECT_GT(CountPixels(shot, tab.adjusted(3, 3, -3, -3), IsDark), 8);
    }
    EXPECT_EQ(CountPixels(shot, {61 * 5 + 1, 2, 310 - 61 * 5 - 1, 2 * WrappingTabBar::kRowHeight - 4}, IsDark), 0);

    // The first page's memo: white text on navy, its seven lines each on a row of their own.
    QPlainTextEdit* memo = help->memo(0);
    const QRect memoArea(memo->mapTo(help.get(), QPoint(0, 0)), memo->size());
    EXPECT_GE(memoArea.top(), 2 * WrappingTabBar::kRowHeight);
    EXPECT_LE(memoArea.bottom(), shot.height() - 1);
    EXPECT_GT(CountPixels(shot, memoArea, [](QColor c) { return Near(c, layout::kNavy); }),
              memoArea.width() * memoArea.height() / 2);
    EXPECT_GT(CountPixels(shot, memoArea, IsWhite), 400);
    EXPECT_EQ(TextLines(shot, memoArea, IsWhite), THelpForm::MemoLines(0).size());
}

}  // namespace
}  // namespace tolvane::ui
