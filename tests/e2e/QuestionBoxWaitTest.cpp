// The Delete, Reset Servers and Uninstall boxes wait for the player's answer on an X display with
// no window manager (this test's own Xvfb), opened and answered by real X input (xdotool's XTEST
// events). There a box maps unframed and centred on the window, with the Delete box's No right on
// « Delete »: the second click of a double-click that opened it answered it unseen. And a key held
// on the button or menu item that opened a box repeats into it, where Enter picks the default.
// Each box is opened with that stray input (the second click, the held key's repeats and
// release); once the window has taken it, the box must still be up; then it is answered, and the
// server file shows the answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "RecordingCuePlayer.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "store/ServerStore.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"

namespace tolvane::ui {
namespace {

using test::Find;

// Only turns a hang into a failure; each wait ends as soon as what it waits for is seen.
constexpr int kLimitMs = 60000;
constexpr int kTries = 20;

enum class Box { Delete, Reset, Uninstall };
enum class Input { Keys, Pointer };

struct BoxCase {
    Box box;
    Input input;
};

std::string Describe(const BoxCase& c) {
    const char* box = c.box == Box::Delete ? "Delete" : c.box == Box::Reset ? "Reset" : "Uninstall";
    return std::string(box) + (c.input == Input::Keys ? "ByKeys" : "ByPointer");
}
void PrintTo(const BoxCase& c, std::ostream* out) { *out << Describe(c); }
std::string CaseName(const ::testing::TestParamInfo<BoxCase>& info) { return Describe(info.param); }

void Xdotool(const QStringList& args) {
    ASSERT_EQ(QProcess::execute(QStringLiteral(TOLVANE_XDOTOOL), args), 0) << args.join(' ').toStdString();
}

QPoint CentreOf(const QWidget& widget) { return widget.mapToGlobal(widget.rect().center()); }

void MovePointerTo(QPoint at) {
    Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

// The open message box, once it is up and has the keyboard.
QMessageBox* OpenBox() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && box->isActiveWindow() ? box : nullptr;
}

// Notes the keys and the pointer's moves that reach a message box, in the order the window
// takes them.
class BoxInput : public QObject {
public:
    BoxInput() { qApp->installEventFilter(this); }
    ~BoxInput() override { qApp->removeEventFilter(this); }

    bool SeenKey(QEvent::Type type, int key, bool autoRepeat) const {
        for (const Key& k : keys)
            if (k.type == type && k.key == key && k.autoRepeat == autoRepeat) return true;
        return false;
    }
    QPoint pointer;
    void Clear() { keys.clear(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !qobject_cast<QMessageBox*>(widget->window())) return false;
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
            const auto* key = static_cast<QKeyEvent*>(event);
            keys.push_back({event->type(), key->key(), key->isAutoRepeat()});
        } else if (event->type() == QEvent::MouseMove) {
            pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        }
        return false;
    }

private:
    struct Key {
        QEvent::Type type;
        int key;
        bool autoRepeat;
    };
    std::vector<Key> keys;
};

class QuestionBoxes : public ::testing::TestWithParam<BoxCase> {
protected:
    // A server of the player's own in slot 4, beside the factory three.
    void AddOwnServer() {
        ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat");
        store.OpenServerFile();
        store.record().ServerName[3].assign("Nova");
        store.record().ServerIP[3].assign("192.0.2.9");
        store.SaveServerFile();
        store.CloseServerFile();
    }
    bool OwnServerSaved() const {
        if (!std::filesystem::exists(prefix.serverFile())) return false;
        ServerStore store(prefix.serverFile(), "C:\\WINDOWS\\TL.dat");
        store.OpenServerFile();
        for (int k = 0; k < kSlots; ++k)
            if (store.record().ServerName[k].str() == "Nova") return true;
        return false;
    }

    void StartWindow() {
        TMainFormServices services;
        services.cues = std::make_unique<test::RecordingCuePlayer>(&cues);
        services.reportError = [this](const std::string& text) { errors.push_back(text); };
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), std::move(services));
        QObject::connect(form.get(), &TMainForm::Terminated, [this] { terminated = true; });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // Runs the action once the condition holds, looked at every few milliseconds from whichever
    // event loop runs then: a menu and a box each run one of their own, inside the input that
    // opened them.
    void Once(std::function<bool()> condition, std::function<void()> action) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll,
                         [poll, condition = std::move(condition), action = std::move(action)] {
                             if (!condition()) return;
                             poll->stop();
                             poll->deleteLater();
                             action();
                         });
        poll->start(5);
    }

    // Opens the case's box with real input: a click on « Delete », or on « Menu » and then its
    // item; Enter on the focused button, or on the item in the menu it opened, held down.
    void Open(Box which, Input input) {
        auto* list = Find<TCheckListBox>(*form, "ServerList");
        list->setCurrentRow(3);  // Nova
        THyperLabel* button = Find<THyperLabel>(*form, which == Box::Delete ? "BtnDelete" : "BtnMenu");
        QMenu* menu = Find<QMenu>(*form, "PopupMenu");
        const QString item = which == Box::Reset ? QStringLiteral("&Reset Servers")
                                                 : QStringLiteral("&Uninstall Tolvane");
        const auto menuUp = [menu] { return QApplication::activePopupWidget() == menu; };
        seen.Clear();
        if (input == Input::Pointer) {
            if (which != Box::Delete) {
                Once(menuUp, [menu, item] {
                    for (QAction* action : menu->actions())
                        if (action->text() == item)
                            MovePointerTo(menu->mapToGlobal(menu->actionGeometry(action).center()));
                    Xdotool({QStringLiteral("click"), QStringLiteral("1")});
                });
            }
            MovePointerTo(CentreOf(*button));
            Xdotool({QStringLiteral("click"), QStringLiteral("1")});
            return;
        }
        button->setFocus(Qt::TabFocusReason);
        if (which == Box::Delete) {
            Xdotool({QStringLiteral("keydown"), QStringLiteral("Return")});
            return;
        }
        Once(menuUp, [which] {
            // Down to the item (the separators are passed over), Enter held on it.
            const QStringList down(which == Box::Reset ? 3 : 4, QStringLiteral("Down"));
            Xdotool(QStringList{QStringLiteral("key")} + down +
                    QStringList{QStringLiteral("keydown"), QStringLiteral("Return")});
        });
        Xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    }

    // What such input leaves behind once the box is up: the second click of a double-click
    // where the pointer still is, or the held key's repeats and its release. True when the box
    // is still up once the window has taken all of it.
    bool WaitsAfterStrayInput(QMessageBox* box, Input input) {
        const QPointer<QMessageBox> open(box);
        const auto gone = [&] { return open.isNull() || !open->isVisible(); };
        if (input == Input::Pointer) {
            // A key after the click: once the box has it, the click has been taken too.
            Xdotool({QStringLiteral("click"), QStringLiteral("1"), QStringLiteral("key"), QStringLiteral("shift")});
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return seen.SeenKey(QEvent::KeyRelease, Qt::Key_Shift, false) || gone(); },
                                kLimitMs));
            return !gone();
        }
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return seen.SeenKey(QEvent::KeyPress, Qt::Key_Return, true) || gone(); }, kLimitMs))
            << "the held key did not repeat";
        Xdotool({QStringLiteral("keyup"), QStringLiteral("Return")});
        EXPECT_TRUE(QTest::qWaitFor([&] { return seen.SeenKey(QEvent::KeyRelease, Qt::Key_Return, false) || gone(); },
                                    kLimitMs));
        return !gone();
    }

    // Answers the open box the way the case does: Enter or Escape; a click on the button.
    void Answer(QMessageBox* box, Input input, bool accept) {
        const QPointer<QMessageBox> open(box);
        if (input == Input::Keys) {
            Xdotool({QStringLiteral("key"), accept ? QStringLiteral("Return") : QStringLiteral("Escape")});
        } else {
            QAbstractButton* button = box->button(accept ? QMessageBox::Yes : QMessageBox::No);
            if (!button) button = box->button(accept ? QMessageBox::Ok : QMessageBox::Cancel);
            ASSERT_NE(button, nullptr);
            // The player's pointer comes to the button from across the box.
            for (const QPoint to : {box->mapToGlobal(QPoint(2, 2)), CentreOf(*button)}) {
                MovePointerTo(to);
                EXPECT_TRUE(QTest::qWaitFor([&] { return seen.pointer == to; }, kLimitMs));
            }
            Xdotool({QStringLiteral("click"), QStringLiteral("1")});
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull() || !open->isVisible(); }, kLimitMs));
    }

    test::TempPrefix prefix;
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    bool terminated = false;
    BoxInput seen;
    std::unique_ptr<TMainForm> form;
};

TEST_P(QuestionBoxes, WaitForTheirAnswer) {
    const auto [which, input] = GetParam();
    for (int attempt = 0; attempt < kTries; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        // Every other time the player says yes.
        const bool accept = attempt % 2 == 1;
        AddOwnServer();
        terminated = false;
        ASSERT_NO_FATAL_FAILURE(StartWindow());

        bool answered = false;
        Once([] { return OpenBox() != nullptr; },
             [&, which = which, input = input] {
                 QMessageBox* box = OpenBox();
                 EXPECT_TRUE(WaitsAfterStrayInput(box, input)) << "the box did not wait for its answer";
                 if (which == Box::Uninstall && accept) {
                     // Done: one more box, with OK alone.
                     const QPointer<QMessageBox> first(box);
                     Once([first] { return OpenBox() != nullptr && first.isNull(); },
                          [&, input = input] {
                              Answer(OpenBox(), input, true);
                              answered = true;
                          });
                 } else {
                     answered = true;
                 }
                 if (box && box->isVisible()) Answer(box, input, accept);
             });
        Open(which, input);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !form->Runner().Busy(); }, kLimitMs));

        if (which == Box::Uninstall) {
            EXPECT_EQ(std::filesystem::exists(prefix.serverFile()), !accept);
            EXPECT_EQ(terminated, accept);
        } else {
            EXPECT_EQ(OwnServerSaved(), !accept);
        }
        EXPECT_EQ(form->RowCount(), which == Box::Uninstall || !accept ? 4 : 3);
        EXPECT_TRUE(errors.empty()) << errors.front();
        form.reset();
        std::filesystem::remove(prefix.serverFile());
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(OnABareDisplay, QuestionBoxes,
                         ::testing::Values(BoxCase{Box::Delete, Input::Keys}, BoxCase{Box::Delete, Input::Pointer},
                                           BoxCase{Box::Reset, Input::Keys}, BoxCase{Box::Reset, Input::Pointer},
                                           BoxCase{Box::Uninstall, Input::Keys},
                                           BoxCase{Box::Uninstall, Input::Pointer}),
                         CaseName);

}  // namespace
}  // namespace tolvane::ui
