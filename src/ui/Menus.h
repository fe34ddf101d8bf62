#pragma once
// The three popup menus of the main window (the command menu, the web links, the mail
// links), how a press on their label-buttons opens them, and the Uninstall command.
#include <functional>
#include <vector>

#include <QPoint>
#include <QString>
#include <QUrl>

#include "platform/Prefix.h"
#include "store/ServerStore.h"
#include "view/MainView.h"

class QMenu;
class QWidget;

namespace tolvane::ui {

// Opens a web or "mailto:" address with the desktop's default handler.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual void Open(const QUrl& address) = 0;
};

// The desktop's handler, reached through QDesktopServices; no shell is involved and the
// outcome is not reported.
class DesktopLinkOpener : public LinkOpener {
public:
    void Open(const QUrl& address) override;
};

// Keeps what it was asked to open.
class RecordingLinkOpener : public LinkOpener {
public:
    void Open(const QUrl& address) override { opened.push_back(address); }
    std::vector<QUrl> opened;
};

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

inline constexpr const char* kUninstallQuestion = "This will uninstall Tolvane!";
inline constexpr const char* kUninstallDone = "Click OK and delete the Tolvane executable immediately.";
// The program's data files, deleted by Uninstall in this order.
inline constexpr const char* kUninstallFiles[] = {"C:\\WINDOWS\\Qivtl.dat", "C:\\WINDOWS\\Servers.dat",
                                                  "C:\\WINDOWS\\TL.dat"};

// Uninstall: asks, closes the server file, deletes the data files that exist, and tells the
// user to delete the program. Returns whether the program should now end.
bool UninstallTolvane1Click(ServerStore& store, MainView& view, const platform::Prefix& prefix);

}  // namespace tolvane::ui
