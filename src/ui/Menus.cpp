/*
 * Builds the window's three pop-up menus and opens a menu centred under a point. The command menu
 * ties each entry to a handler from MenuCommands. The web and mail menus come from fixed link
 * tables, and each entry opens its address through the LinkOpener it was given. Each menu takes
 * the window as its Qt parent. MenuButtonMouseDown is a menu button's press path: feedback first,
 * then the menu.
 */
#include "ui/Menus.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace tolvane::ui {
namespace {

// An empty handler leaves an entry that does nothing when chosen. The menu is the connection's
// context object, so the connection ends when the menu is destroyed.
QAction* AddCommand(QMenu* menu, const QString& caption, const std::function<void()>& handler) {
    QAction* action = menu->addAction(caption);
    QObject::connect(action, &QAction::triggered, menu, [handler] {
        if (handler) handler();
    });
    return action;
}

// The opener is captured by reference, so it must outlive the menu. Each address is parsed once,
// when the menu is built, not on each click. An item marked startsGroup gets a separator above it.
QMenu* BuildLinkMenu(const std::vector<LinkItem>& items, LinkOpener& opener, QWidget* window, const char* name) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QLatin1String(name));
    for (const LinkItem& item : items) {
        if (item.startsGroup) menu->addSeparator();
        const QUrl address(item.address, QUrl::StrictMode);
        QAction* action = menu->addAction(item.caption);
        QObject::connect(action, &QAction::triggered, menu, [&opener, address] { opener.Open(address); });
    }
    return menu;
}

}  // namespace

// The table is built on the first call and shared after that. An entry whose third value is true
// starts a new group in the menu.
const std::vector<LinkItem>& WebLinks() {
    static const std::vector<LinkItem> links{
        {QStringLiteral("Kelm League Home Page"), QStringLiteral("https://www.kelm.example/")},
        {QStringLiteral("League News"), QStringLiteral("https://www.kelm.example/news/")},
        {QStringLiteral("League Rules"), QStringLiteral("https://www.kelm.example/rules/")},
        {QStringLiteral("Ladder Standings"), QStringLiteral("https://www.kelm.example/ladder/")},
        {QStringLiteral("Match Schedule"), QStringLiteral("https://www.kelm.example/schedule/")},
        {QStringLiteral("League Forum"), QStringLiteral("https://www.kelm.example/forum/")},
        {QStringLiteral("Kelmfest -GX- Server"), QStringLiteral("https://kelmfest.kelm.example/"), true},
        {QStringLiteral("Vexmoor Server"), QStringLiteral("https://vexmoor.example/")},
        {QStringLiteral("Kelm Replay Archive"), QStringLiteral("https://replays.kelm.example/")},
        {QStringLiteral("Tolvane Home Page"), QStringLiteral("https://tolvane.example/")},
        {QStringLiteral("Tolvane Updates"), QStringLiteral("https://tolvane.example/updates/")},
        {QStringLiteral("Starcraft Home Page"), QStringLiteral("https://starcraft.example/"), true},
        {QStringLiteral("Starcraft Strategy"), QStringLiteral("https://strategy.starcraft.example/")},
        {QStringLiteral("Starcraft Server Software"), QStringLiteral("https://server-software.starcraft.example/")},
    };
    return links;
}

// The author's entry takes its address from kAuthorMailAddress, read as Latin-1.
const std::vector<LinkItem>& MailLinks() {
    static const std::vector<LinkItem> links{
        {QStringLiteral("Report a Won Match"), QStringLiteral("mailto:results@kelm.example")},
        {QStringLiteral("League Director"), QStringLiteral("mailto:director@kelm.example"), true},
        {QStringLiteral("Results Officer"), QStringLiteral("mailto:results@kelm.example")},
        {QStringLiteral("Tolvane's Author"), QString::fromLatin1(kAuthorMailAddress), true},
    };
    return links;
}

QMenu* BuildPopupMenu(const MenuCommands& commands, QWidget* window) {
    auto* menu = new QMenu(window);
    menu->setObjectName(QStringLiteral("PopupMenu"));
    // The action is also added to the window, so F1 reaches Quick Help while the menu is closed.
    // WindowShortcut limits the key to that window. With a null window, F1 works only while the
    // menu is open.
    QAction* quickHelp = AddCommand(menu, QStringLiteral("&Quick Help"), commands.QuickHelp1Click);
    quickHelp->setShortcut(QKeySequence(Qt::Key_F1));
    quickHelp->setShortcutContext(Qt::WindowShortcut);
    if (window) window->addAction(quickHelp);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("&Delete B.net Cache"), commands.DeleteBnCache);
    AddCommand(menu, QStringLiteral("&Reset Servers"), commands.ResetServers1Click);
    AddCommand(menu, QStringLiteral("&Uninstall Tolvane"), commands.UninstallTolvane1Click);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("&About Tolvane"), commands.About1Click);
    menu->addSeparator();
    AddCommand(menu, QStringLiteral("E&xit"), commands.Exit1Click);
    return menu;
}

QMenu* BuildPopupWeb(LinkOpener& opener, QWidget* window) {
    return BuildLinkMenu(WebLinks(), opener, window, "PopupWeb");
}

QMenu* BuildPopupEmail(LinkOpener& opener, QWidget* window) {
    return BuildLinkMenu(MailLinks(), opener, window, "PopupEmail");
}

// Shifts the left edge back by half the menu's preferred width. For example, a menu 120 wide at x
// = 400 gets its left edge at 340, and its top stays at the point's y.
QPoint CentredMenuPosition(QMenu& menu, const QPoint& globalPoint) {
    return {globalPoint.x() - menu.sizeHint().width() / 2, globalPoint.y()};
}

// exec blocks until the menu closes.
void PopupCentredAt(QMenu& menu, const QPoint& globalPoint) { menu.exec(CentredMenuPosition(menu, globalPoint)); }

// The click sound and the green look run for any mouse button. Only a left press opens the menu,
// at the press point mapped to screen coordinates.
void MenuButtonMouseDown(QWidget& button, Qt::MouseButton pressed, const QPoint& local, QMenu& menu,
                         const MenuButtonPress& feedback) {
    if (feedback.playClick) feedback.playClick();
    if (feedback.turnGreen) feedback.turnGreen();
    if (pressed != Qt::LeftButton) return;
    PopupCentredAt(menu, button.mapToGlobal(local));
}

}  // namespace tolvane::ui
