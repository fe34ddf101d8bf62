// The application's last line of defence: an error escaping an event handler is shown in the
// error box and the event loop goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "ui/TolvaneApplication.h"

namespace {

class Thrower : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("The disk is full");
        if (e->type() == QEvent::Type(QEvent::User + 1)) ++handled;
        return QObject::event(e);
    }
};

TEST(TopLevelErrorHandler, ShowsAnEscapedErrorAndTheLoopGoesOn) {
    ASSERT_NE(dynamic_cast<tolvane::ui::TolvaneApplication*>(qApp), nullptr);
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        answer.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
    answer.start(10);

    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(title, QStringLiteral("Tolvane II"));
    EXPECT_EQ(text, QStringLiteral("The disk is full."));
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_EQ(thrower.handled, 1);
}

}  // namespace
