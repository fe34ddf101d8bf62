// The real main window on an X display: a screenshot taken from the display itself, saved
// into the build folder, must look like the layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <memory>
#include <vector>

#include "LayoutColors.h"
#include "Pixels.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "ui/MainUnit.h"
#include "ui/widgets/HyperLabel.h"

namespace tolvane::ui {
namespace {

namespace layout = test::layout;

class WindowScreenshot : public ::testing::Test {
protected:
    QImage Grab(const char* name) {
        QTest::qWait(100);
        QImage image = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QStringLiteral(TOLVANE_E2E_OUTPUT "/") + QLatin1String(name));
        return image;
    }

    void SetUp() override {
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), nullptr,
                                           [this](const std::string& text) { errors.push_back(text); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        shot = Grab("main-window.png");
    }

    test::TempPrefix prefix;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
    QImage shot;
};

TEST_F(WindowScreenshot, LooksLikeTheLayout) {
    ASSERT_TRUE(errors.empty());
    ASSERT_EQ(shot.size(), QSize(300, 126));
    const auto is = [](const QColor& want) { return [want](QColor c) { return Near(c, want); }; };
    const auto white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    const auto green = [](QColor c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; };

    // The frame of the background picture: coloured, not black; the field inside it: black.
    EXPECT_EQ(CountPixels(shot, {0, 0, 300, 4}, is(layout::kBlack)), 0);
    EXPECT_TRUE(Near(shot.pixelColor(100, 87), layout::kBlack));
    EXPECT_TRUE(Near(shot.pixelColor(150, 10), layout::kBlack) || Near(shot.pixelColor(150, 11), layout::kBlack));

    // The list: slate below its three rows, white names on it.
    EXPECT_TRUE(Near(shot.pixelColor(140, 76), layout::kSlate));
    EXPECT_GT(CountPixels(shot, {40, 15, 100, 39}, white), 40);

    // Each label-button: navy, with green text in it.
    for (const QLabel* button : std::initializer_list<const QLabel*>{
             test::Find<THyperLabel>(*form, "BtnAdd"), test::Find<THyperLabel>(*form, "BtnDelete"),
             test::Find<THyperLabel>(*form, "BtnEdit"), test::Find<THyperLabel>(*form, "btnPing"),
             test::Find<THyperLabel>(*form, "BtnMenu"), test::Find<THyperLabel>(*form, "BtnWeb"),
             test::Find<THyperLabel>(*form, "BtnEmail"), test::Find<THyperLabel>(*form, "BtnLaunchSC")}) {
        SCOPED_TRACE(button->text().toStdString());
        const QRect area = button->geometry();
        EXPECT_TRUE(Near(shot.pixelColor(area.topLeft() + QPoint(1, 0)), layout::kNavy));
        EXPECT_GT(CountPixels(shot, area, green), 10);
    }

    // The status line: navy with white text; the dividers.
    EXPECT_TRUE(Near(shot.pixelColor(19, 90), layout::kNavy));
    EXPECT_GT(CountPixels(shot, test::Find<QLabel>(*form, "LblStatus")->geometry(), white), 60);
    EXPECT_TRUE(Near(shot.pixelColor(217, 50), layout::kSilver));
    EXPECT_TRUE(Near(shot.pixelColor(150, 84), layout::kSilver));
    EXPECT_TRUE(Near(shot.pixelColor(20, 84), layout::kGrey));
    EXPECT_TRUE(Near(shot.pixelColor(217, 105), layout::kGrey));

    // Nothing of the hidden panels or of BtnAboutOK shows.
    EXPECT_EQ(CountPixels(shot, {20, 56, 128, 22}, is(QColor(Qt::black))), 0);
}

TEST_F(WindowScreenshot, ServerPanelAndAboutPanelShowInPlace) {
    const auto white = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    const auto green = [](QColor c) { return c.green() > 150 && c.red() < 100 && c.blue() < 100; };

    form->SetVisible(Control::BtnLaunchSC, false);
    form->SetVisible(Control::AddPanel, true);
    form->SetNameBoxText("Kelmfest -GX-");
    const QImage panel = Grab("server-panel.png");
    // The labels Name and IP, the two entry boxes, and Cancel and OK cut off at the panel's edge.
    EXPECT_TRUE(Near(panel.pixelColor(19, 24), layout::kNavy));
    EXPECT_GT(CountPixels(panel, {70, 26, 140, 15}, white), 300);
    EXPECT_GT(CountPixels(panel, {228, 23, 54, 21}, green), 10);
    EXPECT_TRUE(Near(panel.pixelColor(280, 30), layout::kNavy));
    EXPECT_FALSE(Near(panel.pixelColor(284, 30), layout::kNavy));  // past the panel's edge
    EXPECT_TRUE(Near(panel.pixelColor(20, 111), layout::kNavy));   // the status line stays

    form->SetVisible(Control::AddPanel, false);
    test::TriggerMenuItem(*form, "PopupMenu", "&About Tolvane");
    const QImage about = Grab("about-panel.png");
    EXPECT_GT(CountPixels(about, {82, 17, 185, 17}, green), 20);  // Label1
    EXPECT_GT(CountPixels(about, {57, 39, 232, 17}, white), 40);  // Label2
    EXPECT_GT(CountPixels(about, test::Find<THyperLabel>(*form, "BtnAboutOK")->geometry(), green), 5);
}

}  // namespace
}  // namespace tolvane::ui
