#pragma once
// Counts the paint events a widget gets: whether a window stays alive while it waits.
#include <QEvent>
#include <QObject>

namespace tolvane::test {

class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace tolvane::test
