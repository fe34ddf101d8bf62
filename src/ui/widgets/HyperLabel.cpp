#include "ui/widgets/HyperLabel.h"

#include "ui/Colors.h"

#include <QEnterEvent>
#include <QMouseEvent>

namespace tolvane::ui {

THyperLabel::THyperLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), colorEnter_(Qt::white), colorLeave_(Qt::black) {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::PreventContextMenu);
    SetTextColor(colorLeave_);
}

void THyperLabel::SetColorEnter(const QColor& color) {
    colorEnter_ = color;
    if (underMouse()) SetTextColor(color);
}

void THyperLabel::SetColorLeave(const QColor& color) {
    colorLeave_ = color;
    if (!underMouse()) SetTextColor(color);
}

void THyperLabel::SetBackground(const QColor& color) { SetPaletteColor(*this, QPalette::Window, color); }

QColor THyperLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void THyperLabel::SetTextColor(const QColor& color) { SetPaletteColor(*this, QPalette::WindowText, color); }

void THyperLabel::enterEvent(QEnterEvent* event) {
    SetTextColor(colorEnter_);
    QLabel::enterEvent(event);
}

void THyperLabel::leaveEvent(QEvent* event) {
    SetTextColor(colorLeave_);
    QLabel::leaveEvent(event);
}

void THyperLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) leftPressed_ = true;
    emit MouseDown(event->button(), event->modifiers(), event->position().toPoint());
    event->accept();
}

void THyperLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = event->button() == Qt::LeftButton && leftPressed_ &&
                       rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) leftPressed_ = false;
    event->accept();
    if (click) emit Click();
}

void THyperLabel::mouseMoveEvent(QMouseEvent* event) {
    emit MouseMove(event->modifiers(), event->position().toPoint());
    event->accept();
}

}  // namespace tolvane::ui
