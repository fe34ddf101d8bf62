/*
 * Marks widgets as decorative with a dynamic property and hides them from assistive tools. A
 * factory, installed once, gives each top-level window that has a decorative child a
 * WindowAccessible. That interface rebuilds its child list from ShownChildren on every query, so
 * childCount, child and indexOfChild always agree.
 */
#include "ui/Accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace tolvane::ui {
namespace {

// The dynamic property that SetDecorative sets and IsDecorative reads; unset, it reads as false.
constexpr const char* kDecorative = "tolvaneDecorative";

QWidgetList ShownChildren(const QWidget& parent) {
    QWidgetList children;
    for (QObject* object : parent.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Child windows are left out too, as they are not part of this window's own tree.
        if (child && !child->isWindow() && !IsDecorative(*child)) children.append(child);
    }
    return children;
}

// A window whose children are its widgets less the decorative ones.
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window) : QAccessibleWidget(window, QAccessible::Window) {}

    // The list is recomputed on each call, so widgets added or marked later count at once.
    int childCount() const override { return static_cast<int>(ShownChildren(*widget()).size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList children = ShownChildren(*widget());
        // An index past the shown children yields no interface, as Qt expects.
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // A child that is not a widget, or is decorative, is not in the list, so indexOf gives -1.
        return static_cast<int>(ShownChildren(*widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

bool HasDecorativeChild(const QWidget& widget) {
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && IsDecorative(*child)) return true;
    }
    return false;
}

QAccessibleInterface* MakeAccessible(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Only for the object's own class, the first asked, so that Qt's own interfaces stay for the rest.
    if (!widget || !widget->isWindow() || className != QLatin1String(object->metaObject()->className()) ||
        !HasDecorativeChild(*widget))
        return nullptr;
    // Windows without any decorative child get nullptr above, so Qt's default interface serves
    // them.
    return new WindowAccessible(widget);
}

}  // namespace

void SetDecorative(QWidget& widget) { widget.setProperty(kDecorative, true); }

bool IsDecorative(const QWidget& widget) { return widget.property(kDecorative).toBool(); }

void HideDecorationFromAssistiveTools() {
    // A function-local static runs its initialiser only once, so the factory is installed on the
    // first call alone.
    static const bool installed = (QAccessible::installFactory(MakeAccessible), true);
    (void)installed;
}

}  // namespace tolvane::ui
