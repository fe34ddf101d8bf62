// Failures the player must be told of, each in the real window on the X display: the prefix and
// the environment laid out as the player's machine has them, the window opened, the player's
// steps taken with real mouse and key events, and the box read as it shows, once. Each row is
// one such failure; a row may set the environment, lay out the prefix (or name another folder
// for it) and act in the window, and names the message the player reads.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "ModalBox.h"
#include "RecordingCuePlayer.h"
#include "ScopedVariable.h"
#include "TempPrefix.h"
#include "WindowControls.h"
#include "store/ServerStore.h"
#include "ui/MainUnit.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"

namespace fs = std::filesystem;

namespace tolvane::ui {
namespace {

using test::Find;

constexpr const char* kServerFile = "C:\\WINDOWS\\TL.dat";

// Where a row plays out: a fresh prefix whose server file holds the factory table, the
// environment the window starts in, and, once it shows, the window.
class Stage {
public:
    Stage() {
        ServerStore store(prefix.serverFile(), kServerFile);
        store.OpenServerFile();
    }

    test::TempPrefix prefix;
    // The folder the window takes for its prefix: the fresh one, unless the row names another.
    fs::path root = prefix.root();
    // The fresh prefix as the row laid it out, before the window opened, and its server file.
    std::map<std::string, std::string> prefixBefore;
    std::string serverFileBefore;
    std::unique_ptr<TMainForm> form;

    // Sets a variable for the window's run; the test's own value comes back afterwards.
    void SetEnv(const char* name, const std::string& value) {
        if (!env_.count(name)) env_.emplace(name, std::make_unique<test::ScopedVariable>(name, value));
        else setenv(name, value.c_str(), 1);
    }

    // The player's steps, as real events on the window's controls.
    void Click(const char* control) { QTest::mouseClick(Find<THyperLabel>(*form, control), Qt::LeftButton); }
    void TypeInto(const char* box, const char* text) {
        THyperTextBox* field = Find<THyperTextBox>(*form, box);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClicks(field, QString::fromLatin1(text));
    }
    void AddServer(const char* name, const char* address) {
        Click("BtnAdd");
        TypeInto("NameBox", name);
        TypeInto("IPbox", address);
        Click("BtnOk");
    }
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0; i < form->RowCount(); ++i) rows.push_back(form->RowText(i));
        return rows;
    }

private:
    std::map<std::string, std::unique_ptr<test::ScopedVariable>> env_;
};

// The game, a 32-bit Windows program, where the server file says it is; and the only folder in
// PATH holding the given Wine script, or none.
void PutGameAndWine(Stage& s, const std::string& wine) {
    test::WriteFile(s.prefix.driveC() / "Program Files" / "Starcraft" / "starcraft.exe",
                    std::string("MZ") + std::string(0x3A, '\0') + std::string("\x40\0\0\0PE\0\0\x4c\x01", 10));
    const fs::path host = s.prefix.root() / "host";
    fs::create_directories(host);
    if (!wine.empty()) {
        test::WriteFile(host / "wine", wine);
        fs::permissions(host / "wine", fs::perms::owner_all);
    }
    s.SetEnv("PATH", host.string());
    s.SetEnv("WINE", "");
}

// One failure the window must say.
struct FailureRow {
    const char* name;  // the test's name
    // Lays out the stage before the window opens; returns why the row cannot run here, or "".
    std::function<std::string(Stage&)> arrange;
    // The player's steps once the window shows; none for a failure said at start.
    std::function<void(Stage&)> act;
    // The message the player reads, once.
    std::function<QString(const Stage&)> message;
    // What else must hold afterwards: the list, the files.
    std::function<void(Stage&)> check;
};
void PrintTo(const FailureRow& row, std::ostream* out) { *out << row.name; }

std::vector<FailureRow> Rows() {
    return {
        {"ReadOnlyServerFileWithAServerAdded",
         [](Stage& s) {
             fs::permissions(s.prefix.serverFile(), fs::perms(0444));
             return std::string();
         },
         [](Stage& s) { s.AddServer("Nova", "192.0.2.9"); },
         [](const Stage&) {
             return QStringLiteral("The server list could not be saved: C:\\WINDOWS\\TL.dat is read-only.");
         },
         [](Stage& s) {
             // The server stays in the list, and the file as it was.
             const std::vector<std::string> rows = s.Rows();
             EXPECT_NE(std::find(rows.begin(), rows.end(), "Nova"), rows.end());
             EXPECT_TRUE(test::ReadFile(s.prefix.serverFile()) == s.serverFileBefore) << "the server file changed";
         }},
        {"NoWineOnPath",
         [](Stage& s) {
             PutGameAndWine(s, "");
             return std::string();
         },
         [](Stage& s) { s.Click("BtnLaunchSC"); },
         [](const Stage&) {
             return QStringLiteral(
                 "Starcraft can not start: Wine is not installed. As root, please execute \"apt-get install wine\".");
         },
         nullptr},
        // Debian's wine with only its 64-bit loader says so, whatever it is asked.
        {"WineWithout32BitLoader",
         [](Stage& s) {
             PutGameAndWine(s,
                            "#!/bin/sh\n"
                            "echo 'it looks like wine32 is missing, you should install it.' >&2\n"
                            "[ \"$1\" = --version ] && echo wine-8.0 && exit 0\n"
                            ": > \"$0.ran\"\n"
                            "exit 1\n");
             return std::string();
         },
         [](Stage& s) { s.Click("BtnLaunchSC"); },
         [](const Stage&) {
             return QStringLiteral(
                 "Starcraft can not start: Wine's 32-bit loader is missing. As root, please execute \"dpkg "
                 "--add-architecture i386 && apt-get update && apt-get install wine32:i386\".");
         },
         [](Stage& s) { EXPECT_FALSE(fs::exists(s.prefix.root() / "host" / "wine.ran")); }},
        // As root, a prefix given to the unprivileged user "nobody"; as any other user, who
        // cannot give a folder away, the system's root folder, which is root's.
        {"PrefixOwnedByAnotherUser",
         [](Stage& s) {
             if (::geteuid() == 0) {
                 if (::chown(s.prefix.root().c_str(), 65534, 65534) != 0) return std::string("chown failed");
                 return std::string();
             }
             struct stat st {};
             if (::stat("/", &st) != 0 || st.st_uid == ::getuid()) return std::string("/ is this user's own");
             s.root = "/";
             return std::string();
         },
         nullptr,
         [](const Stage& s) {
             return QStringLiteral("The Wine prefix ") + QString::fromStdString(s.root.string()) +
                    QStringLiteral(
                        " belongs to another user. Wine runs a prefix only for its owner: start Tolvane "
                        "as that user, or name a prefix of your own with --prefix.");
         },
         [](Stage& s) {
             EXPECT_TRUE(s.Rows().empty());
             // A server to add is refused, and nothing was written into the prefix.
             s.Click("BtnAdd");
             EXPECT_FALSE(Find<QWidget>(*s.form, "AddPanel")->isVisible());
             EXPECT_EQ(s.form->Status(), "Can not change another user's prefix");
             if (s.root == "/") {
                 EXPECT_FALSE(fs::exists("/drive_c"));
             } else {
                 EXPECT_EQ(test::FolderState(s.root), s.prefixBefore);
                 EXPECT_FALSE(fs::exists(s.root / "system.reg"));
                 EXPECT_EQ(::chown(s.root.c_str(), 0, 0), 0);
             }
         }},
    };
}

class FailuresSaid : public ::testing::TestWithParam<FailureRow> {};

TEST_P(FailuresSaid, TheWindowSaysItOnce) {
    const FailureRow& row = GetParam();
    Stage stage;
    if (const std::string why = row.arrange(stage); !why.empty()) GTEST_SKIP() << why;
    stage.prefixBefore = test::FolderState(stage.prefix.root());
    stage.serverFileBefore = test::ReadFile(stage.prefix.serverFile());

    // Every box is read and answered as the player would, from the window's first moment.
    test::ModalBoxLog boxes([](QMessageBox* box) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) ok->click();
        else box->reject();
    });
    std::vector<Cue> cues;
    std::vector<std::string> errors;
    TMainFormServices services;
    services.cues = std::make_unique<test::RecordingCuePlayer>(&cues);
    services.reportError = [&errors](const std::string& text) { errors.push_back(text); };
    stage.form = std::make_unique<TMainForm>(platform::Prefix(stage.root), std::move(services));
    stage.form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stage.form.get()));
    if (row.act) row.act(stage);

    const QString message = row.message(stage);
    std::vector<QString> texts;
    for (const auto& shown : boxes.shown) texts.push_back(shown.text);
    EXPECT_EQ(texts, std::vector<QString>{message});
    if (!boxes.shown.empty()) {
        EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
        EXPECT_EQ(boxes.shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    EXPECT_NE(std::find(cues.begin(), cues.end(), Cue::Error), cues.end());
    EXPECT_TRUE(errors.empty()) << errors.front();
    if (row.check) row.check(stage);
    stage.form->close();
}

INSTANTIATE_TEST_SUITE_P(Rows, FailuresSaid, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<FailureRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tolvane::ui
