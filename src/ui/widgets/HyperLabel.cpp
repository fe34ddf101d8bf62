/*
 * Makes a frameless label act as a button. Hovering swaps the caption between the enter and leave
 * colours, and a left press and release inside the label raises Click. Space, Return or Enter
 * raise KeyPress, and so does Down on a menu button. The focus handlers record whether the
 * keyboard brought the focus, and paintEvent draws the dotted mark only then. An accessibility
 * factory, installed once, reports each label as a button whose press runs through PressLater to
 * KeyPress.
 */
#include "ui/widgets/HyperLabel.h"

#include "ui/Colors.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tolvane::ui {
namespace {

// A push button named by its caption, with the one press action.
class HyperLabelAccessible : public QAccessibleWidget {
public:
    // Objects connected to Click are reported as controlled by this button.
    explicit HyperLabelAccessible(THyperLabel* label) : QAccessibleWidget(label, QAccessible::Button) {
        addControllingSignal(QStringLiteral("Click()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An explicit accessible name wins; otherwise the caption is the name.
            return name.isEmpty() ? Label()->text() : name;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (Label()->OpensMenu()) s.hasPopup = true;
        return s;
    }

    QStringList actionNames() const override {
        QStringList names{pressAction()};
        // A menu button also offers the show-menu action, which presses it the same way.
        if (Label()->OpensMenu()) names << showMenuAction();
        return names;
    }

    void doAction(const QString& action) override {
        // A hidden or disabled label refuses the action; PressLater checks both again when it
        // fires.
        if (!widget()->isEnabled() || !widget()->isVisible()) return;
        if (action == pressAction() || (Label()->OpensMenu() && action == showMenuAction())) Label()->PressLater();
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QStringLiteral("Space")};
        return {};
    }

private:
    // The cast holds because MakeAccessible builds this interface only for THyperLabel objects.
    THyperLabel* Label() const { return static_cast<THyperLabel*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // Qt calls the factory with each class name up the object's class chain, so the name check
    // matches at THyperLabel and qobject_cast confirms the object.
    if (className == QLatin1String(THyperLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<THyperLabel*>(object)) return new HyperLabelAccessible(label);
    return nullptr;
}

}  // namespace

THyperLabel::THyperLabel(const QString& caption, QWidget* parent)
    : QLabel(caption, parent), colorEnter_(Qt::white), colorLeave_(Qt::black) {
    // A function-local static installs the factory once, on the first label built.
    static const bool installed = (QAccessible::installFactory(MakeAccessible), true);
    (void)installed;
    setFrameShape(QFrame::NoFrame);
    // Fills the background with the Window colour that SetBackground sets.
    setAutoFillBackground(true);
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The keyboard reaches it by Tab; a press of the mouse leaves the focus where it was.
    setFocusPolicy(Qt::TabFocus);
    SetTextColor(colorLeave_);
}

void THyperLabel::SetColorEnter(const QColor& color) {
    colorEnter_ = color;
    // The new colour shows now only while the pointer is over the label; otherwise enterEvent
    // applies it later.
    if (underMouse()) SetTextColor(color);
}

void THyperLabel::SetColorLeave(const QColor& color) {
    colorLeave_ = color;
    if (!underMouse()) SetTextColor(color);
}

void THyperLabel::SetBackground(const QColor& color) { SetPaletteColor(*this, QPalette::Window, color); }

QColor THyperLabel::TextColor() const { return palette().color(QPalette::WindowText); }

void THyperLabel::SetTextColor(const QColor& color) { SetPaletteColor(*this, QPalette::WindowText, color); }

void THyperLabel::PressLater() {
    // The zero-delay shot runs after the assistive call returns, is dropped if the label is
    // destroyed first, and checks visibility and the enabled state again.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isEnabled()) emit KeyPress();
    });
}

void THyperLabel::enterEvent(QEnterEvent* event) {
    SetTextColor(colorEnter_);
    QLabel::enterEvent(event);
}

void THyperLabel::leaveEvent(QEvent* event) {
    SetTextColor(colorLeave_);
    QLabel::leaveEvent(event);
}

void THyperLabel::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms Click; MouseDown goes out for every button.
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

void THyperLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                       (opensMenu_ && key == Qt::Key_Down);
    // The keypad flag is ignored so keypad Enter counts as unmodified; any other modifier passes
    // the key on.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (!press || modifiers != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // A held key presses once.
    if (!event->isAutoRepeat()) emit KeyPress();
}

void THyperLabel::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Tab, Backtab and shortcuts turn the mark on; mouse and program-set focus turn it off.
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
        keyboardFocus_ = true;
    else if (reason == Qt::MouseFocusReason || reason == Qt::OtherFocusReason) keyboardFocus_ = false;
    // The window's return from a menu or another window keeps the mark as it was.
    update();
    QLabel::focusInEvent(event);
}

void THyperLabel::focusOutEvent(QFocusEvent* event) {
    // Losing focus to a popup or another window keeps the flag, so the mark returns with the
    // focus.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        keyboardFocus_ = false;
    update();
    QLabel::focusOutEvent(event);
}

void THyperLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!ShowsFocusMark()) return;
    // The dotted rectangle of the classic desktop, in the caption's colour, around the caption.
    QPainter painter(this);
    // The caption's extent under the label's alignment and wrapping, padded 2 pixels left and
    // right and 1 above and below, then clipped to the widget.
    const QRect text = fontMetrics()
                           .boundingRect(contentsRect(),
                                         static_cast<int>(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0),
                                         this->text())
                           .adjusted(-2, -1, 2, 1)
                           .intersected(rect());
    painter.setPen(QPen(TextColor(), 1, Qt::DotLine));
    // One pixel in at the right and bottom, since a one-pixel pen outlines one pixel past the
    // width and height.
    painter.drawRect(text.adjusted(0, 0, -1, -1));
}

}  // namespace tolvane::ui
