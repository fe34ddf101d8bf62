/*
 * Makes a plain-text label act as a link. A left press, or Space, Return or Enter with no modifier
 * but the keypad's, calls Open, which hands the fixed HREF to the LinkOpener the label was built
 * with. The first label constructed installs an accessibility factory, which gives assistive tools
 * a Link interface whose press action also ends in Open. Focus gained by Tab, Backtab or a
 * shortcut sets keyboardFocus_, and paintEvent draws a dotted focus frame only while that flag is
 * set and the label has the focus.
 */
#include "ui/widgets/LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QUrl>

namespace tolvane::ui {
namespace {

class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(TLinkLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    // The caption serves as the link's name and the HREF as its description; every other text kind
    // comes from the widget default.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return Label()->text();
        if (t == QAccessible::Description) return Label()->HREF();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action != pressAction() || !widget()->isVisible()) return;
        TLinkLabel* label = Label();
        // Deferred to the event loop so that the link opens after the assistive call has returned;
        // with the label as context object, a label destroyed first drops the call.
        QTimer::singleShot(0, label, [label] { label->Open(); });
    }

private:
    TLinkLabel* Label() const { return static_cast<TLinkLabel*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    // The class name must match exactly and the object must cast to TLinkLabel; any other object
    // gets null, which leaves it to Qt's other factories.
    if (className == QLatin1String(TLinkLabel::staticMetaObject.className()))
        if (auto* label = qobject_cast<TLinkLabel*>(object)) return new LinkLabelAccessible(label);
    return nullptr;
}

}  // namespace

TLinkLabel::TLinkLabel(const QString& caption, QString href, LinkOpener& opener, QWidget* parent)
    : QLabel(caption, parent), href_(std::move(href)), opener_(opener) {
    // A function-local static is initialised once, so only the first label installs the factory.
    static const bool installed = (QAccessible::installFactory(MakeAccessible), true);
    (void)installed;
    // Plain text keeps a caption that holds markup from being shown as rich text.
    setTextFormat(Qt::PlainText);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void TLinkLabel::Open() { opener_.Open(QUrl(href_)); }

void TLinkLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) Open();
}

void TLinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is masked out so that keypad Enter counts, while Shift+Space, for instance,
    // goes to the base handler.
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        // A held key opens the link once, not once per repeat, yet the repeats are still taken.
        if (!event->isAutoRepeat()) Open();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TLinkLabel::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                     event->reason() == Qt::ShortcutFocusReason;
    update();
    QLabel::focusInEvent(event);
}

void TLinkLabel::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    update();
    QLabel::focusOutEvent(event);
}

void TLinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus() || !keyboardFocus_) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    // Shrunk by one pixel so that the right and bottom lines fall inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace tolvane::ui
