// The main window and the quick-help window by keyboard and to assistive tools: the tab order,
// the label-buttons pressed by keys (the same command and cue as a click), the server panel's
// keys, the controls under a panel out of reach, the menus opened by keys, and the accessible
// tree as Qt gives it to assistive tools.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakePing.h"
#include "RecordingCuePlayer.h"
#include "RecordingLinkOpener.h"
#include "RecordingStarter.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "game/CurrentServer.h"
#include "platform/registry/Registry.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/PageControl.h"

namespace tolvane::ui {
namespace {

using test::Find;

class KeyboardAccess : public ::testing::Test {
protected:
    void SetUp() override {
        TMainFormServices services;
        services.cues = std::make_unique<test::RecordingCuePlayer>(&cues);
        services.reportError = [this](const std::string& text) { errors.push_back(text); };
        services.starter = std::make_unique<test::RecordingStarter>(&started);
        echo.outcomes = {{1, 42}};
        services.ping = std::make_unique<TPing>(std::make_unique<test::HeldResolver>(lookups),
                                                std::make_unique<test::ScriptedEcho>(echo));
        auto links = std::make_unique<test::RecordingLinkOpener>();
        opened = links.get();
        services.links = std::move(links);
        form = std::make_unique<TMainForm>(platform::Prefix(prefix.root()), std::move(services));
        form->SetAsker([this](Question, const std::string& text) {
            asked.push_back(text);
            return Answer::Yes;
        });
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override { form.reset(); }

    // A key as the keyboard gives it: to the window's control with the focus, shortcuts first.
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        if (!form->isActiveWindow()) {
            form->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        }
        QWidget* target = Focused();
        ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
        QTest::keyClick(target, key, modifiers);
    }
    QWidget* Focused() const { return form->focusWidget(); }
    QString FocusedName() const { return Focused() ? Focused()->objectName() : QStringLiteral("(none)"); }

    std::string RegistryServer() {
        platform::Registry registry(prefix.systemReg(), platform::RegView::Bits32);
        if (!registry.OpenKey(kBattleNetKey, false) || !registry.ValueExists(kServerListValue)) return "(none)";
        return registry.ReadString(kServerListValue);
    }

    // Runs check on the menu once it shows (it runs in the menu's own event loop), then closes it.
    void WhenShown(QMenu* menu, std::function<void()> check) {
        auto* poll = new QTimer(form.get());
        QObject::connect(poll, &QTimer::timeout, poll, [poll, menu, check = std::move(check)] {
            if (QApplication::activePopupWidget() != menu) return;
            poll->stop();
            poll->deleteLater();
            check();
        });
        poll->start(5);
    }

    test::TempPrefix prefix;
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    std::vector<std::string> asked;
    std::vector<platform::StartCommand> started;
    test::ResolverLog lookups;
    test::EchoLog echo;
    test::RecordingLinkOpener* opened = nullptr;
    std::unique_ptr<TMainForm> form;
};

TEST_F(KeyboardAccess, TabFollowsTheEyeAndMarksOnlyKeyboardFocus) {
    ASSERT_EQ(FocusedName(), QStringLiteral("ServerList"));
    std::vector<QString> order;
    for (int i = 0; i < 9; ++i) {
        Key(Qt::Key_Tab);
        order.push_back(FocusedName());
    }
    const std::vector<QString> expected{"BtnAdd", "BtnDelete", "BtnEdit",     "btnPing",   "BtnMenu",
                                        "BtnWeb", "BtnEmail",  "BtnLaunchSC", "ServerList"};
    EXPECT_EQ(order, expected);
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(FocusedName(), QStringLiteral("BtnLaunchSC"));
    EXPECT_TRUE(Find<THyperLabel>(*form, "BtnLaunchSC")->ShowsFocusMark());

    // A click on a label-button leaves the focus where it was, and no mark on the button.
    THyperLabel* ping = Find<THyperLabel>(*form, "btnPing");
    QTest::mouseClick(ping, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(ping->ShowsFocusMark());
    EXPECT_FALSE(ping->hasFocus());
}

TEST_F(KeyboardAccess, SpaceAndEnterPressALabelButtonWithTheClicksCueAndCommand) {
    TCheckListBox* list = Find<TCheckListBox>(*form, "ServerList");
    list->SetHighlightedRow(1);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);
    Key(Qt::Key_Tab);  // « Ping »
    ASSERT_EQ(FocusedName(), QStringLiteral("btnPing"));
    cues.clear();
    Key(Qt::Key_Space);
    EXPECT_EQ(echo.targets, std::vector<std::string>{"192.0.2.45"});
    EXPECT_NE(form->Status().find("42"), std::string::npos) << form->Status();
    EXPECT_EQ(cues, std::vector<Cue>{Cue::ButtonClick});
    // Ping hid its button while it worked; the focus is back on it.
    EXPECT_EQ(FocusedName(), QStringLiteral("btnPing"));
    EXPECT_TRUE(Find<THyperLabel>(*form, "btnPing")->ShowsFocusMark());

    Key(Qt::Key_Backtab, Qt::ShiftModifier);  // « Edit », with Enter
    Key(Qt::Key_Return);
    EXPECT_TRUE(Find<QFrame>(*form, "AddPanel")->isVisible());
    EXPECT_EQ(form->Status(), "Edit Starcraft Server");
    EXPECT_EQ(cues.back(), Cue::ButtonClick);
}

TEST_F(KeyboardAccess, ServerPanelTakesTheKeysNameAddressOkCancelEnterAndEscape) {
    Key(Qt::Key_Tab);
    Key(Qt::Key_Space);  // « Add »
    ASSERT_TRUE(Find<QFrame>(*form, "AddPanel")->isVisible());
    EXPECT_EQ(FocusedName(), QStringLiteral("NameBox"));
    std::vector<QString> order;
    for (int i = 0; i < 4; ++i) {
        Key(Qt::Key_Tab);
        order.push_back(FocusedName());
    }
    EXPECT_EQ(order, (std::vector<QString>{"IPbox", "BtnOk", "BtnCancel", "NameBox"}));

    // Escape is Cancel: the panel closes and the keyboard is back in the list.
    QTest::keyClicks(Focused(), QStringLiteral("Zed"));
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Find<QFrame>(*form, "AddPanel")->isVisible());
    EXPECT_EQ(form->RowCount(), 3);
    EXPECT_EQ(FocusedName(), QStringLiteral("ServerList"));

    // Enter in a box is OK: an empty address is refused and the panel stays, then it adds.
    Key(Qt::Key_Tab);
    Key(Qt::Key_Enter);
    ASSERT_EQ(FocusedName(), QStringLiteral("NameBox"));
    QTest::keyClicks(Focused(), QStringLiteral("Alpha"));
    Key(Qt::Key_Return);
    EXPECT_EQ(form->Status(), "Please enter a server IP");
    EXPECT_TRUE(Find<QFrame>(*form, "AddPanel")->isVisible());
    Key(Qt::Key_Tab);
    QTest::keyClicks(Focused(), QStringLiteral("192.0.2.7"));
    Key(Qt::Key_Return);
    EXPECT_FALSE(Find<QFrame>(*form, "AddPanel")->isVisible());
    ASSERT_EQ(form->RowCount(), 4);
    EXPECT_EQ(form->RowText(1), "Alpha");
    EXPECT_EQ(FocusedName(), QStringLiteral("ServerList"));
    EXPECT_TRUE(errors.empty());
}

// With a panel shown, the list and the buttons under it are out of the keyboard's reach: no
// Tab reaches them and no key changes the chosen server behind the panel.
TEST_F(KeyboardAccess, NoKeyReachesTheControlsUnderTheServerPanel) {
    TCheckListBox* list = Find<TCheckListBox>(*form, "ServerList");
    const std::string before = RegistryServer();
    list->SetHighlightedRow(0);
    QTest::mouseClick(Find<THyperLabel>(*form, "BtnAdd"), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    ASSERT_TRUE(Find<QFrame>(*form, "AddPanel")->isVisible());
    const QWidgetList covered{list,
                              Find<THyperLabel>(*form, "BtnAdd"),
                              Find<THyperLabel>(*form, "BtnDelete"),
                              Find<THyperLabel>(*form, "BtnEdit"),
                              Find<THyperLabel>(*form, "btnPing"),
                              Find<THyperLabel>(*form, "BtnMenu"),
                              Find<THyperLabel>(*form, "BtnWeb"),
                              Find<THyperLabel>(*form, "BtnEmail")};
    // Round the tab order twice, with Down and Space wherever they would not press the panel's
    // own buttons.
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(covered.contains(Focused())) << FocusedName().toStdString();
        if (!qobject_cast<THyperLabel*>(Focused())) {
            Key(Qt::Key_Down);
            Key(Qt::Key_Space);
        }
        Key(Qt::Key_Tab);
    }
    // Shift+F10 does not open the covered Menu either.
    bool menuOpened = false;
    WhenShown(Find<QMenu>(*form, "PopupMenu"), [&] {
        menuOpened = true;
        Find<QMenu>(*form, "PopupMenu")->close();
    });
    Key(Qt::Key_F10, Qt::ShiftModifier);  // a menu would run inside the key's handling
    EXPECT_FALSE(menuOpened);

    EXPECT_EQ(list->HighlightedRow(), 0);
    EXPECT_EQ(form->Status(), "Add New Starcraft Server");
    EXPECT_EQ(RegistryServer(), before);
    EXPECT_EQ(std::vector<int>{0}, [&] {
        std::vector<int> rows;
        for (int r = 0; r < form->RowCount(); ++r)
            if (form->IsChecked(r)) rows.push_back(r);
        return rows;
    }());
}

TEST_F(KeyboardAccess, MenuButtonsOpenTheirMenuUnderThemAndShiftF10OpensTheCommandMenu) {
    struct MenuCase {
        const char* button;
        const char* menu;
        Qt::Key key;
    };
    for (const MenuCase& c :
         {MenuCase{"BtnMenu", "PopupMenu", Qt::Key_Return}, MenuCase{"BtnWeb", "PopupWeb", Qt::Key_Down},
          MenuCase{"BtnEmail", "PopupEmail", Qt::Key_Space}}) {
        SCOPED_TRACE(c.button);
        THyperLabel* button = Find<THyperLabel>(*form, c.button);
        QMenu* menu = Find<QMenu>(*form, c.menu);
        button->setFocus(Qt::TabFocusReason);
        QRect shownAt;
        WhenShown(menu, [&] {
            shownAt = menu->geometry();
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        cues.clear();
        Key(c.key);
        EXPECT_EQ(cues, std::vector<Cue>{Cue::ButtonClick});
        const QPoint under = button->mapToGlobal(QPoint(button->width() / 2, button->height()));
        EXPECT_EQ(shownAt.top(), under.y());
        EXPECT_LE(std::abs(shownAt.center().x() - under.x()), 1);
        EXPECT_EQ(FocusedName(), QString::fromLatin1(c.button));
    }

    // Web: an item picked by the arrows and Enter.
    Find<THyperLabel>(*form, "BtnWeb")->setFocus(Qt::TabFocusReason);
    WhenShown(Find<QMenu>(*form, "PopupWeb"), [&] {
        QMenu* menu = Find<QMenu>(*form, "PopupWeb");
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    Key(Qt::Key_Space);
    ASSERT_EQ(opened->opened.size(), 1u);
    EXPECT_EQ(opened->opened[0], QUrl(QStringLiteral("https://www.kelm.example/news/")));

    // Shift+F10 and the Menu key: the command menu, under Menu.
    for (Qt::Key key : {Qt::Key_F10, Qt::Key_Menu}) {
        bool shown = false;
        WhenShown(Find<QMenu>(*form, "PopupMenu"), [&] {
            shown = true;
            QTest::keyClick(Find<QMenu>(*form, "PopupMenu"), Qt::Key_Escape);
        });
        Key(key, key == Qt::Key_F10 ? Qt::ShiftModifier : Qt::NoModifier);
        // The menu runs inside the key's handling: it has shown and closed once the key is handled.
        EXPECT_TRUE(shown) << key;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(KeyboardAccess, AboutPanelClosesByKeyAndItsLinkOpensByKey) {
    test::TriggerMenuItem(*form, "PopupMenu", "&About Tolvane");
    ASSERT_TRUE(Find<QFrame>(*form, "AboutPanel")->isVisible());
    EXPECT_EQ(FocusedName(), QStringLiteral("BtnAboutOK"));
    Key(Qt::Key_Tab);
    EXPECT_EQ(FocusedName(), QStringLiteral("LinkLabel1"));
    Key(Qt::Key_Space);
    ASSERT_EQ(opened->opened.size(), 1u);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Find<QFrame>(*form, "AboutPanel")->isVisible());
    EXPECT_TRUE(Find<THyperLabel>(*form, "BtnLaunchSC")->isVisible());
    EXPECT_EQ(FocusedName(), QStringLiteral("ServerList"));
}

TEST(QuickHelpKeys, EscapeClosesAndCtrlTabTurnsThePages) {
    std::vector<int> clicks;
    THelpForm help([&] { clicks.push_back(0); });
    help.ShowQuickHelp();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(help.pageControl()->currentIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(help.pageControl()->currentIndex(), 9);  // round to the last
    EXPECT_EQ(clicks.size(), 3u);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(help.isVisible());
    EXPECT_EQ(clicks.size(), 4u);  // the close's click
}

// ---- the accessible tree ----

struct Node {
    QAccessibleInterface* iface;
    int depth;
};

void Walk(QAccessibleInterface* iface, int depth, std::vector<Node>& out) {
    out.push_back({iface, depth});
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* child = iface->child(i)) Walk(child, depth + 1, out);
}

std::string Describe(QAccessibleInterface* iface) {
    const QObject* object = iface->object();
    return (object ? object->objectName().toStdString() + " (" + object->metaObject()->className() + ")"
                   : std::string("(item)")) +
           " role " + std::to_string(iface->role()) + " name '" + iface->text(QAccessible::Name).toStdString() + "'";
}

TEST_F(KeyboardAccess, EveryAccessibleObjectIsNamedAndEveryControlHasItsAction) {
    form->SetChecked(0, false);
    form->SetChecked(1, true);
    std::vector<Node> tree;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(root, nullptr);
    Walk(root, 0, tree);

    std::map<QString, QAccessibleInterface*> byName;
    for (const Node& node : tree) {
        SCOPED_TRACE(Describe(node.iface));
        EXPECT_FALSE(node.iface->text(QAccessible::Name).trimmed().isEmpty());
        if (const QObject* object = node.iface->object()) {
            const QString name = object->objectName();
            EXPECT_FALSE(name == QLatin1String("imgBackground") || name.startsWith(QLatin1String("Shape")));
            if (!name.isEmpty()) byName[name] = node.iface;
        }
    }

    // The label-buttons: push buttons named by their text that press by their action.
    for (const char* name : {"BtnAdd", "BtnDelete", "BtnEdit", "btnPing", "BtnMenu", "BtnWeb", "BtnEmail",
                             "BtnLaunchSC", "BtnAboutOK", "BtnOk", "BtnCancel"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(byName.count(QLatin1String(name)));
        QAccessibleInterface* button = byName[QLatin1String(name)];
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), Find<THyperLabel>(*form, name)->text());
        ASSERT_NE(button->actionInterface(), nullptr);
        EXPECT_TRUE(button->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        EXPECT_TRUE(button->state().focusable);
    }
    EXPECT_TRUE(byName[QStringLiteral("BtnMenu")]->state().hasPopup);
    EXPECT_EQ(byName[QStringLiteral("ServerList")]->text(QAccessible::Name), QStringLiteral("Servers"));
    EXPECT_EQ(byName[QStringLiteral("ServerList")]->role(), QAccessible::List);
    EXPECT_EQ(byName[QStringLiteral("NameBox")]->role(), QAccessible::EditableText);
    EXPECT_EQ(byName[QStringLiteral("NameBox")]->text(QAccessible::Name), QStringLiteral("Server name"));
    EXPECT_EQ(byName[QStringLiteral("IPbox")]->text(QAccessible::Name), QStringLiteral("Server address"));
    EXPECT_EQ(byName[QStringLiteral("LblStatus")]->text(QAccessible::Name), QStringLiteral("Status"));
    EXPECT_EQ(byName[QStringLiteral("LblStatus")]->text(QAccessible::Description),
              QString::fromUtf8("Current Server  \u00B7  Battle.net"));
    EXPECT_EQ(byName[QStringLiteral("LinkLabel1")]->role(), QAccessible::Link);

    // Each row says its server and whether it is the current one, and keeps its Toggle action.
    QAccessibleInterface* list = byName[QStringLiteral("ServerList")];
    ASSERT_EQ(list->childCount(), 3);
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("Battle.net"));
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("Kelmfest -GX-, current server"));
    ASSERT_NE(list->child(2)->actionInterface(), nullptr);
    EXPECT_TRUE(list->child(2)->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

    // An assistive tool's press runs the command as a click does: « Add » opens the panel.
    byName[QStringLiteral("BtnAdd")]->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Find<QFrame>(*form, "AddPanel")->isVisible(); }, 5000));
    EXPECT_TRUE(byName[QStringLiteral("BtnAdd")]->state().disabled);  // covered now
}

}  // namespace
}  // namespace tolvane::ui
