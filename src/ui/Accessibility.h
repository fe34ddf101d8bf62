#pragma once
// What assistive tools see of the windows beyond what Qt gives them: decoration kept out of
// the accessible tree.
class QWidget;

namespace tolvane::ui {

// Keeps the widget (a picture or a line that only decorates) out of the accessible tree: its
// window does not list it among its children.
void SetDecorative(QWidget& widget);
bool IsDecorative(const QWidget& widget);

// Makes the window's accessible interface leave out its decorative children. Call once the
// window exists; further calls do nothing.
void HideDecorationFromAssistiveTools();

}  // namespace tolvane::ui
