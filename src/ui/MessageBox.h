#pragma once
// The program's message boxes (questions, warnings, errors). Each waits for an answer the player
// meant for it, whatever was under way when it opened.
//
// On an X display with no window manager a box maps exactly where the toolkit puts it, centred
// on its window and unframed, so the spot the player just clicked is often one of its buttons:
// the Delete box's No lies right on « Delete », and the second click of a double-click landed
// on it some 30 ms after the box mapped and answered No unseen. So a box takes the pointer's
// buttons only once the pointer was elsewhere when it showed, or has since moved further than a
// double-click may stray. Likewise a key held on a button repeats into the box its press
// opened, where Enter picks the default answer: a box takes no repeated key.
#include <QMessageBox>
#include <QPoint>

class QShowEvent;

namespace tolvane::ui {

class MessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint pointerAtShow_;
    bool pointerAimed_ = false;
    // The last key released in the box, and when (the display's time).
    int lastReleasedKey_ = 0;
    unsigned long long lastReleaseTime_ = 0;
};

}  // namespace tolvane::ui
