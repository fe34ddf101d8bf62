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
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat()) return true;
        lastReleasedKey_ = key->key();
        lastReleaseTime_ = key->timestamp();
        break;
    }
    case QEvent::KeyPress: {
        // A repeat the display sent as a release and a press of the same moment, which the
        // toolkit takes for a new press when the press was not yet there to pair with the
        // release (a busy machine): no hand releases a key and presses it again within the
        // same millisecond.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->isAutoRepeat() || (key->key() == lastReleasedKey_ && key->timestamp() == lastReleaseTime_))
            return true;
        break;
    }
    default: break;
    }
    return QMessageBox::eventFilter(watched, event);
}

}  // namespace tolvane::ui
