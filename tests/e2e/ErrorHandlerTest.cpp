// The application's last line of defence: an error escaping an event handler is shown in the
// error box and the event loop goes on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>

#include "ModalBox.h"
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
    tolvane::test::ModalBoxAnswerer answer([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });

    Thrower thrower;
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    EXPECT_EQ(answer.shown.title, QStringLiteral("Tolvane II"));
    EXPECT_EQ(answer.shown.text, QStringLiteral("The disk is full."));
    EXPECT_EQ(answer.shown.icon, QMessageBox::Critical);
    EXPECT_EQ(thrower.handled, 1);
}

}  // namespace
