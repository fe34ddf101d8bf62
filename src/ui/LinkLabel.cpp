/*
 * A plain-text, underlined label with a hand cursor that calls its opener with its fixed address
 * on a left-button press.
 */
#include "ui/LinkLabel.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace tolvane::ui {

TLinkLabel::TLinkLabel(const QString& caption, QString href, QWidget* parent)
    : QLabel(caption, parent), href_(std::move(href)),
      opener_([](const QString& address) { QDesktopServices::openUrl(QUrl(address)); }) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    // Every press is accepted so none reaches the parent, but only the left button opens the
    // address.
    if (event->button() == Qt::LeftButton && opener_) opener_(href_);
}

}  // namespace tolvane::ui
