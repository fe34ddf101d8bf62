#include "ui/MessageBox.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QStyleHints>

namespace tolvane::ui {

void MessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    if (event->spontaneous()) return;
    // Where the pointer is now, asked of the display: a click there was aimed before the box showed.
    pointerAtShow_ = QCursor::pos();
    pointerAimed_ = !frameGeometry().contains(pointerAtShow_);
    // Every part of the box reports the pointer's moves, even with no button held.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* part : findChildren<QWidget*>()) {
        part->setMouseTracking(true);
        part->installEventFilter(this);
    }
}

bool MessageBox::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if ((at - pointerAtShow_).manhattanLength() > QGuiApplication::styleHints()->mouseDoubleClickDistance())
            pointerAimed_ = true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (!pointerAimed_) return true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) return true;
        break;
    default: break;
    }
    return QMessageBox::eventFilter(watched, event);
}

}  // namespace tolvane::ui
