#pragma once
// The controls of a window as a test finds them: by their names in the window's layout
// (objectName), and its menu items by their captions.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QString>

namespace tolvane::test {

// The child of that name and type; a failure of the test, and null, when there is none.
template <class T = QWidget>
T* Find(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << "no control named " << name;
    return found;
}

// Runs the item of that caption in the window's menu of that name, as a choice in the open
// menu would.
inline void TriggerMenuItem(const QObject& window, const char* menu, const char* caption) {
    QMenu* found = Find<QMenu>(window, menu);
    if (!found) return;
    for (QAction* action : found->actions()) {
        if (action->text() == QLatin1String(caption)) {
            action->trigger();
            return;
        }
    }
    ADD_FAILURE() << "no item " << caption << " in " << menu;
}

}  // namespace tolvane::test
