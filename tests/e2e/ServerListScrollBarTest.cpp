// The server list with more servers than fit, on a real X display: its scroll bar is drawn in
// the window's colours, and the longest name the record holds stays whole beside it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "Pixels.h"
#include "TempPrefix.h"
#include "store/ServerStore.h"
#include "ui/MainUnit.h"

namespace tolvane::ui {
namespace {

// The layout's colours.
const QColor kLayoutSlate(0x37, 0x37, 0x55);
const QColor kLayoutNavy(0x06, 0x00, 0x42);
const QColor kLayoutGreen(0x00, 0xEC, 0x00);
// Where the list lies in the window, and its second row (slot 2).
const QRect kListArea(18, 15, 132, 65);
const QRect kSecondRow(18, 28, 132, 13);

// A full-width name: 20 characters, as many as the record keeps.
constexpr const char* kLongName = "Kelmfest -GX- Europe";
static_assert(std::char_traits<char>::length(kLongName) == 20);

// The window over a prefix whose server file holds the first `servers` slots: Battle.net,
// the long name, then short ones.
class ListWindow {
public:
    explicit ListWindow(int servers) {
        {
            ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat");
            store.OpenServerFile();
            TServerRecord& record = store.record();
            for (int slot = 2; slot <= servers; ++slot) {
                const std::string name = slot == 2 ? kLongName : "Vexmoor " + std::to_string(slot);
                record.ServerName[slot - 1].assign(name);
                record.ServerIP[slot - 1].assign("192.0.2." + std::to_string(slot));
            }
            store.SaveServerFile();
            store.CloseServerFile();
        }
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), nullptr,
                                           [this](const std::string& text) { errors.push_back(text); });
        form->show();
    }

    QImage Grab(const char* name) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTest::qWait(100);
        QImage image = form->screen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        image.save(QStringLiteral(TOLVANE_E2E_OUTPUT "/") + QLatin1String(name));
        return image;
    }

    test::TempPrefix prefix;
    std::vector<std::string> errors;
    std::unique_ptr<TMainForm> form;
};

bool IsSlate(QColor c) { return Near(c, kLayoutSlate, 12); }

// The right-most column of the area that holds anything but the list's slate.
int LastInkColumn(const QImage& shot, const QRect& area) {
    int last = -1;
    for (int x = area.left(); x <= area.right(); ++x)
        if (CountPixels(shot, {x, area.top(), 1, area.height()}, [](QColor c) { return !IsSlate(c); }) > 0) last = x;
    return last;
}

TEST(ServerListScrollBar, DrawnInTheWindowsColoursBesideWholeNames) {
    // One window at a time: the screenshots are taken from the display.
    QImage fit, scrolled;
    {
        ListWindow five(5);
        ASSERT_TRUE(five.errors.empty());
        fit = five.Grab("server-list-five.png");
    }
    {
        ListWindow ten(10);
        ASSERT_TRUE(ten.errors.empty());
        ASSERT_EQ(ten.form->RowCount(), 10);
        scrolled = ten.Grab("server-list-ten.png");
    }

    // The scroll bar: the columns at the list's right edge without any slate in them.
    int barLeft = kListArea.right() + 1;
    while (barLeft > kListArea.left() &&
           CountPixels(scrolled, {barLeft - 1, kListArea.top(), 1, kListArea.height()}, IsSlate) == 0)
        --barLeft;
    const QRect bar(barLeft, kListArea.top(), kListArea.right() + 1 - barLeft, kListArea.height());
    SCOPED_TRACE("scroll bar at x " + std::to_string(bar.left()) + ", " + std::to_string(bar.width()) + " wide");
    ASSERT_GE(bar.width(), 8) << "no scroll bar to be seen";
    EXPECT_LE(bar.width(), 16);
    // Five rows fit: no scroll bar there.
    EXPECT_EQ(CountPixels(fit, {bar.left(), kListArea.top() + 53, bar.width(), 12}, IsSlate), bar.width() * 12);

    // Navy groove and arrow buttons, green arrows and thumb; nothing of a light default look.
    const int area = bar.width() * bar.height();
    const auto navy = [](QColor c) { return Near(c, kLayoutNavy, 16); };
    const auto green = [](QColor c) { return Near(c, kLayoutGreen, 40); };
    const auto light = [](QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() > 150; };
    EXPECT_GT(CountPixels(scrolled, bar, navy), area / 3);
    EXPECT_GT(CountPixels(scrolled, bar, green), area / 6);
    EXPECT_EQ(CountPixels(scrolled, bar, light), 0);
    // An arrow at each end: green on navy in the top and the bottom 10 rows.
    for (const QRect end :
         {QRect(bar.left(), bar.top(), bar.width(), 10), QRect(bar.left(), bar.bottom() - 9, bar.width(), 10)}) {
        EXPECT_GT(CountPixels(scrolled, end, green), 3);
        EXPECT_GT(CountPixels(scrolled, end, navy), 3);
    }
    // The thumb, at the top of the list's first page: a green run down the bar's middle.
    int run = 0, longest = 0;
    for (int y = bar.top(); y <= bar.bottom(); ++y) {
        run = green(scrolled.pixelColor(bar.center().x(), y)) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GE(longest, 10);

    // The long name ends left of the scroll bar, and is drawn the same with it as without it.
    const int nameEnd = LastInkColumn(fit, kSecondRow);
    EXPECT_GT(nameEnd, kListArea.left() + 60) << "the long name should be drawn";
    EXPECT_LT(nameEnd, bar.left()) << "the scroll bar covers the end of \"" << kLongName << "\"";
    const QRect nameArea(kSecondRow.left(), kSecondRow.top(), bar.left() - kSecondRow.left(), kSecondRow.height());
    EXPECT_EQ(fit.copy(nameArea), scrolled.copy(nameArea));
}

}  // namespace
}  // namespace tolvane::ui
