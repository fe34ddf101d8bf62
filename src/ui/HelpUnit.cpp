/*
 * Builds the quick-help window: a page control with one empty sheet per entry of Pages(), each
 * later given a read-only navy memo holding that page's lines. The memos are made lazily by
 * BuildMemos, either from setVisible just before the first showing or from memo(). They share one
 * font that is narrowed until the widest line fits. Page changes and closes play the click cue
 * passed in. Escape and the Ctrl page keys act through window-wide shortcuts. The window is
 * centred on its screen once and keeps its place after that.
 */
#include "ui/HelpUnit.h"

#include <utility>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStackedWidget>

#include "ui/Colors.h"
#include "ui/WindowFont.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/WrappingTabBar.h"

namespace tolvane::ui {
namespace {

// Set as the window icon only when the resource exists.
constexpr const char* kIconResource = ":/help/help.ico";
// Matches the memo's geometry width in MakeMemo; MemoFont measures against this width less the
// margins and kMemoSlack.
constexpr int kMemoWidth = 298;
// Used both as the document margin and, twice, in the width given to MemoFont.
constexpr int kMemoMargin = 1;
// Room a line needs beyond its letters before it wraps.
constexpr int kMemoSlack = 6;

// One tab: its caption and its lines. The lines are joined with newlines, so each becomes its own
// paragraph, trailing spaces included.
struct HelpPage {
    const char* caption;
    QStringList lines;
};

// clang-format off
const std::vector<HelpPage>& Pages() {
    // Built once on first use. Its order is the tab order, and callers index it up to kPageCount -
    // 1, so it must hold at least that many pages.
    static const std::vector<HelpPage> pages{
        {"General",
         {"    Tolvane gives you easy access to the different servers you ",
          "can use for multiplayer Starcraft games.  Unlike other server ",
          "programs, Tolvane lets you fully manage your list of Starcraft ",
          "servers.  This version of Tolvane was customized for the ",
          "Kelm league.  If you would like Tolvane customized for you ",
          "or your group, please contact me through the E-Mail ",
          "button."}},
        {"Add",
         {"    The Add button will allow you to add a new server to your list ",
          "of servers.  Simply click the button and enter in the required ",
          "information.  After you've typed in the information and made ",
          "sure it is correct just click OK and the new server will now be ",
          "on your list available for use.  Note: you can only have up to 10 ",
          "servers on your list."}},
        {"Delete",
         {"    The Delete button will allow you to delete servers from your ",
          "server list.  Simply select the server that you would like to ",
          "delete and click the Delete button.  Use this to remove ",
          "unwanted or dead servers.  Note: you can not delete the ",
          "Battle.net server."}},
        {"Edit",
         {"    The Edit button will allow you to edit a server on your list of ",
          "servers.  Simply select the server to edit, click the Edit button, ",
          "edit the information you would like to change, and click OK.  ",
          "Note: you can not edit the Battle.net server."}},
        {"Ping",
         {"    The Ping button will allow you to ping a server on your server ",
          "list.  First select the server you would like to ping, then click the ",
          "Ping button.  The status bar on the bottom left will show you ",
          "the results of the ping.  Remember however, that just because ",
          "a server has a good ping, does not necessarily mean that ",
          "server is currently running the Starcraft server software.  Note: ",
          "you can not ping the Battle.net server."}},
        {"Menu",
         {"    The Menu button gives you access to several Tolvane ",
          "functions.  Quick Help opens this help window.  Delete B.Net ",
          "Cache can be used between server changes to improve ",
          "performance (it will not harm anything).  Reset Servers will ",
          "restore Tolvane's original server settings (this will erase any ",
          "changes you have made).  That last 3 menu items are ",
          "self-explanatory.",
          ""}},
        {"Web",
         {"    The Web button gives you access to web sites associated ",
          "with the Starcraft server software, with Tolvane and with ",
          "Starcraft itself.  This customized version also links to the ",
          "sites of the Kelm league.  Choosing an item will open your web ",
          "browser at that site."}},
        {"E-Mail",
         {"    The E-mail button gives you access to my E-mail address ",
          "and, in this customized version, to several useful E-mail ",
          "addresses of the Kelm league.  Choosing an item will open your ",
          "mail program with the address you chose already filled in ",
          "as the recipient."}},
        {"Play",
         {"    Use the Play Starcraft button to launch a game of Starcraft.  ",
          "If Starcraft is already open then this will bring it back up.  ",
          "Whatever server has a check by it (your current server) will be ",
          "the server Starcraft uses when you choose to play a multiplayer ",
          "game.  If you want to change servers while Starcraft is running, ",
          "ALT-TAB out of it, change the current server with Tolvane, ",
          "and click Play Starcraft.  Starcraft will activate and you can ",
          "then play on the new server."}},
        {"Errors",
         {"    Before you E-mail me any errors/bugs please be sure to read ",
          "through all of the help available here.  If you open Tolvane ",
          "and are getting an error and/or your list of servers is messed ",
          "up, use Reset Servers on the Menu.  If you are experiencing ",
          "connection problems it will sometimes help to use Delete B.net ",
          "Cache, also on the Menu.  Finally, if you have a problem which ",
          "you can not resolve please E-mail me and describe the ",
          "situation as best you can."}},
    };
    // clang-format on
    return pages;
}

// The memos' font: the window's font, narrowed where a stand-in font is wider than the
// original, so that every line still fits on one row of the memo as it was written to.
QFont MemoFont(const QFont& windowFont, int textWidth) {
    // Measures every line of every page with the window font, leading indent and trailing spaces
    // trimmed, and narrows only when the widest is too wide. Example: textWidth 298 - 2 - 6 = 290
    // and widest 320 give a stretch of 100 * 290 / 320 = 90.6, truncated to 90. A widest of 700
    // would give 41, which is raised to the floor of 50.
    QFont font = windowFont;
    qreal widest = 0;
    const QFontMetricsF metrics(font);
    for (const auto& page : Pages())
        for (const QString& line : page.lines) widest = qMax(widest, metrics.horizontalAdvance(line.trimmed()));
    if (widest > textWidth) font.setStretch(qMax(50, static_cast<int>(100 * textWidth / widest)));
    return font;
}

// A read-only memo that keeps Tab and Shift+Tab instead of passing the focus on.
class HelpMemo : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // Returning false keeps Tab from moving the focus out of the memo.
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent* event) override {
        // The memo is read-only, so Tab inserts nothing; accepting it stops it reaching the
        // parent.
        if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
            event->accept();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
};

// The memo is owned by its page. Its object name Memo1..Memo10 is 1-based and is what memo() looks
// up. The colours are set for all three palette groups so they stay the same when the window is
// inactive or disabled. With both scroll bars off, the text wraps at the widget's width.
QPlainTextEdit* MakeMemo(int number, const QStringList& lines, const QFont& font, QWidget* page) {
    auto* memo = new HelpMemo(page);
    memo->setFont(font);
    memo->setObjectName(QStringLiteral("Memo%1").arg(number));
    memo->setAccessibleName(page->accessibleName());
    memo->setGeometry(2, 2, kMemoWidth, 106);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(true);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->document()->setDocumentMargin(kMemoMargin);
    QPalette palette = memo->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, kNavy);
        palette.setColor(group, QPalette::Text, kWhite);
    }
    memo->setPalette(palette);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    return memo;
}

}  // namespace

// The window has fixed-size, title, system-menu and close-button hints but no minimise or
// maximise. It starts hidden, and its sheets are empty until BuildMemos runs.
THelpForm::THelpForm(std::function<void()> playClick, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      playClick_(std::move(playClick)),
      PageControl1(new PageControl(this)) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Tolvane | Quick Help"));
    // Closing this window never ends the application, even when it is the last one visible.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBlack);
    setPalette(palette);
    setAutoFillBackground(true);
    // The icon is set only if its resource was built in.
    if (QFile::exists(QLatin1String(kIconResource))) setWindowIcon(QIcon(QLatin1String(kIconResource)));

    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The pages keep the desktop's usual face colour; only the window behind them is black.
    QPalette pagePalette = PageControl1->palette();
    pagePalette.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    PageControl1->setPalette(pagePalette);
    PageControl1->setGeometry(0, 0, kClientWidth, kClientHeight);
    const auto& pages = Pages();
    // pages[i] is read for i below kPageCount, so Pages() must hold at least that many entries.
    for (int i = 0; i < kPageCount; ++i) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        sheet->setAccessibleName(QString::fromLatin1(pages[i].caption));
        PageControl1->addPage(sheet, QString::fromLatin1(pages[i].caption));
    }
    // The first page is selected before the change signal is connected, so this start-up selection
    // plays no click.
    PageControl1->setCurrentIndex(0);
    connect(PageControl1, &PageControl::changed, this, [this] { PageControl1Change(); });
    PageControl1->setAccessibleName(QStringLiteral("Quick Help"));
    PageControl1->tabBar()->setAccessibleName(QStringLiteral("Help topics"));
    // The stack is named only when the page control turns out to have one.
    if (auto* stack = PageControl1->findChild<QStackedWidget*>())
        stack->setAccessibleName(QStringLiteral("Help pages"));

    // By keyboard: Ctrl+Tab and Ctrl+Shift+Tab turn the pages (the arrows do on the tabs), and
    // Escape closes the window as its close button does.
    const auto addKeys = [this](const QList<QKeySequence>& keys, std::function<void()> handler) {
        // Each action is added to this window, so it fires while the window is active and focus is
        // on any of its children.
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, std::move(handler));
    };
    // Ctrl+Tab reaches this window because HelpMemo refuses focusNextPrevChild. stepCurrent moves
    // one page, with the same click a tab press gives.
    addKeys({QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)},
            [this] { PageControl1->tabBar()->stepCurrent(1); });
    // Ctrl+Shift+Tab is listed both as Backtab and as Tab, since Shift+Tab usually arrives as
    // Key_Backtab.
    addKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
             QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
            [this] { PageControl1->tabBar()->stepCurrent(-1); });
    // Escape goes through close(), so it runs closeEvent and plays the click just as the title
    // bar's close button does.
    addKeys({QKeySequence(Qt::Key_Escape)}, [this] { close(); });
}

// Declared const, with a mutable flag, so that the const memo() can trigger it. Runs once only.
// The font is taken from the window's font at that moment. The width given is 298 - 2*1 - 6 = 290.
void THelpForm::BuildMemos() const {
    if (memosBuilt_) return;
    memosBuilt_ = true;
    const QFont memoFont = MemoFont(font(), kMemoWidth - 2 * kMemoMargin - kMemoSlack);
    const auto& pages = Pages();
    for (int i = 0; i < kPageCount; ++i) MakeMemo(i + 1, pages[i].lines, memoFont, PageControl1->page(i));
}

// index is 0-based while the object names are 1-based. An index out of range finds no child and
// returns null.
QPlainTextEdit* THelpForm::memo(int index) const {
    BuildMemos();
    return findChild<QPlainTextEdit*>(QStringLiteral("Memo%1").arg(index + 1));
}

QStringList THelpForm::TabCaptions() {
    QStringList captions;
    for (const auto& page : Pages()) captions << QString::fromLatin1(page.caption);
    return captions;
}

// at() throws std::out_of_range for an index outside the pages.
QStringList THelpForm::MemoLines(int index) { return Pages().at(index).lines; }

// raise and activate bring a window that is already shown, perhaps behind others, to the front; no
// cue is played here.
void THelpForm::ShowQuickHelp() {
    show();
    raise();
    activateWindow();
}

void THelpForm::PageControl1Change() {
    // Called for every page change, whether by mouse, arrow keys or the Ctrl shortcuts.
    if (playClick_) playClick_();
}

// Children created after their parent is visible stay hidden unless shown, so the memos are made
// before the window becomes visible.
void THelpForm::setVisible(bool visible) {
    if (visible) BuildMemos();  // before the pages show, so that the memos show with them
    QWidget::setVisible(visible);
}

void THelpForm::showEvent(QShowEvent* event) {
    // Centred on the first showing only; later showings keep wherever the user moved the window.
    // Example: an available area of 1920x1040 at the origin has its centre at (959, 519); minus
    // (155, 78) the window lands at (804, 441).
    if (!placed_) {
        placed_ = true;
        // With no screen known, the window stays where the system placed it.
        if (const QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            move(area.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}

void THelpForm::closeEvent(QCloseEvent* event) {
    // Accepting the close only hides this window, since it is not marked to be deleted on close;
    // its page and position survive.
    if (playClick_) playClick_();
    event->accept();
}

}  // namespace tolvane::ui
