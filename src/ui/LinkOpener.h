#pragma once
// Opens a web or "mailto:" address: the web and mail menus and the about panel's link all
// go through one opener.
#include <QUrl>

namespace tolvane::ui {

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

}  // namespace tolvane::ui
