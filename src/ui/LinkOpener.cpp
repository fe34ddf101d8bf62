/*
 * Hands the address to the desktop and ignores whether it opened.
 */
#include "ui/LinkOpener.h"

#include <QDesktopServices>

namespace tolvane::ui {

void DesktopLinkOpener::Open(const QUrl& address) { QDesktopServices::openUrl(address); }

}  // namespace tolvane::ui
