#pragma once
// Answers the next modal message box that the code under test opens: notes what it showed,
// then lets the test press a button (or close it) the way a user would.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <functional>
#include <vector>

namespace tolvane::test {

class ModalBoxAnswerer {
public:
    struct Shown {
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
    };

    explicit ModalBoxAnswerer(std::function<void(QMessageBox*)> answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            timer_.stop();
            shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            answer(box);
        });
        timer_.start(10);
    }

    Shown shown;

private:
    QTimer timer_;
};

// Answers every modal message box that opens while it lives, at start-up as later, noting each
// in the order they showed.
class ModalBoxLog {
public:
    explicit ModalBoxLog(std::function<void(QMessageBox*)> answer) {
        QObject::connect(&timer_, &QTimer::timeout, [this, answer = std::move(answer)] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            shown.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
            answer(box);
        });
        timer_.start(10);
    }

    std::vector<ModalBoxAnswerer::Shown> shown;

private:
    QTimer timer_;
};

}  // namespace tolvane::test
