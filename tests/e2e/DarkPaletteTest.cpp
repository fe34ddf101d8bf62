// The window under a dark desktop palette, as the display shows it: every text in the window, its
// list and its boxes keeps a contrast of at least 4.5 to 1 with what lies behind it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "TempPrefix.h"
#include "WindowControls.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/LinkLabel.h"

namespace tolvane::ui {
namespace {

using test::Find;

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(QColor c) {
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in an area of the screenshot: its background is the colour most of
// its pixels have; its text, the pixel that stands out from it the most.
double TextContrast(const QImage& shot, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[shot.pixel(x, y)];
    const QColor background(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                return a.second < b.second;
                            })->first);
    double best = 1;
    for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), background));
    return best;
}

QPalette MakeDarkPalette() {
    QPalette dark;
    const QColor window(0x2d, 0x2d, 0x2d), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6d, 0xa5));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
    return dark;
}

class DarkPalette : public ::testing::Test {
protected:
    void SetUp() override {
        saved = QApplication::palette();
        QApplication::setPalette(MakeDarkPalette());
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), nullptr,
                                           [this](const std::string& text) { errors.push_back(text); });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        form.reset();
        QApplication::setPalette(saved);
    }

    QImage Grab() {
        // Every control painted now and put on the display before the display is read (one
        // connection to the X server: it takes the requests in order).
        QApplication::processEvents();
        form->repaint();
        return form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    }
    QRect InWindow(const QWidget* control, QRect area = {}) const {
        if (area.isNull()) area = control->rect();
        return QRect(control->mapTo(form.get(), area.topLeft()), area.size());
    }
    void ExpectReadable(const QImage& shot, const char* what, const QRect& area) {
        const double contrast = TextContrast(shot, area);
        EXPECT_GE(contrast, 4.5) << what << " at " << area.x() << "," << area.y() << " " << area.width() << "x"
                                 << area.height();
    }

    QPalette saved;
    test::TempPrefix prefix;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
};

TEST_F(DarkPalette, EveryTextKeepsItsContrast) {
    TCheckListBox* list = Find<TCheckListBox>(*form, "ServerList");
    list->SetHighlightedRow(1);
    QImage shot = Grab();
    for (const char* name :
         {"BtnAdd", "BtnDelete", "BtnEdit", "btnPing", "BtnMenu", "BtnWeb", "BtnEmail", "BtnLaunchSC", "LblStatus"})
        ExpectReadable(shot, name, InWindow(Find<QLabel>(*form, name)));
    for (int row = 0; row < form->RowCount(); ++row) {
        // The row's text, past its check box.
        const QRect rect = list->visualItemRect(list->item(row)).adjusted(list->CheckBoxRect(row).width() + 1, 0, 0, 0);
        ExpectReadable(shot, form->RowText(row).c_str(), InWindow(list->viewport(), rect));
    }

    // The server panel, its boxes filled.
    form->SetVisible(Control::BtnLaunchSC, false);
    form->SetVisible(Control::AddPanel, true);
    form->SetNameBoxText("Kelmfest -GX-");
    form->SetIpBoxText("192.0.2.45");
    shot = Grab();
    for (const char* name : {"Name", "IP", "BtnOk", "BtnCancel"})
        ExpectReadable(shot, name, InWindow(Find<QLabel>(*form, name)));
    for (const char* name : {"NameBox", "IPbox"}) {
        // Inside the box's frame.
        const QWidget* box = Find<THyperTextBox>(*form, name);
        ExpectReadable(shot, name, InWindow(box, box->rect().adjusted(3, 3, -3, -3)));
    }
    form->SetVisible(Control::AddPanel, false);
    form->SetVisible(Control::BtnLaunchSC, true);

    // The about panel.
    test::TriggerMenuItem(*form, "PopupMenu", "&About Tolvane");
    shot = Grab();
    for (const char* name : {"Label1", "Label2", "Label3", "LinkLabel1", "BtnAboutOK"})
        ExpectReadable(shot, name, InWindow(Find<QLabel>(*form, name)));
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace tolvane::ui
