#include "ui/widgets/LinkLabel.h"

#include <QMouseEvent>
#include <QUrl>

namespace tolvane::ui {

TLinkLabel::TLinkLabel(const QString& caption, QString href, LinkOpener& opener, QWidget* parent)
    : QLabel(caption, parent), href_(std::move(href)), opener_(opener) {
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) opener_.Open(QUrl(href_));
}

}  // namespace tolvane::ui
