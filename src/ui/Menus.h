#pragma once
// The three popup menus of the main window (the command menu, the web links, the mail
// links), and how a press on their label-buttons opens them.
#include <functional>
#include <vector>

#include <QPoint>
#include <QString>

#include "ui/LinkOpener.h"

class QMenu;
class QWidget;

namespace tolvane::ui {

// One item of the web or mail menu; a separator goes before an item that starts a group.
struct LinkItem {
    QString caption;
    QString address;
    bool startsGroup = false;
};

const std::vector<LinkItem>& WebLinks();   // fourteen, in groups of 6, 5 and 3
const std::vector<LinkItem>& MailLinks();  // four, in groups of 1, 2 and 1

// The handlers behind the command menu's items.
struct MenuCommands {
    std::function<void()> QuickHelp1Click;
    std::function<void()> DeleteBnCache;
    std::function<void()> ResetServers1Click;
    std::function<void()> UninstallTolvane1Click;
    std::function<void()> About1Click;
    std::function<void()> Exit1Click;
};

// PopupMenu, owned by the window. Its Quick Help item also becomes an action of the window,
// so F1 runs it there whichever control has the focus, without the menu open.
QMenu* BuildPopupMenu(const MenuCommands& commands, QWidget* window);
// PopupWeb and PopupEmail; the opener must outlive the menus.
QMenu* BuildPopupWeb(LinkOpener& opener, QWidget* window);
QMenu* BuildPopupEmail(LinkOpener& opener, QWidget* window);

// Where a menu opened at a screen point goes: horizontally centred on it, its top edge at it.
QPoint CentredMenuPosition(QMenu& menu, const QPoint& globalPoint);
// Opens the menu there and returns once it has closed (after a chosen item's handler ran).
void PopupCentredAt(QMenu& menu, const QPoint& globalPoint);

// A press on BtnMenu, BtnWeb or BtnEmail: the click cue and the green caption whichever
// mouse button was pressed; a left press then opens the menu under the press point at once.
struct MenuButtonPress {
    std::function<void()> playClick;
    std::function<void()> turnGreen;
};
void MenuButtonMouseDown(QWidget& button, Qt::MouseButton pressed, const QPoint& local, QMenu& menu,
                         const MenuButtonPress& feedback);

// The author's mailbox: the last mail link and the about panel's link.
inline constexpr const char* kAuthorMailAddress = "mailto:author@tolvane.example";

}  // namespace tolvane::ui
