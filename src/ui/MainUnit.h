#pragma once
// The main window: the server list, the label-buttons, the status line, the server and
// about panels, hover feedback and the sound cues. Its controls are bound to the commands
// (commands/Commands.h), each run by the window's one command runner; the window is what the
// commands see of it (MainView). Controls are named after the window's layout (objectName).
#include <QFrame>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "commands/Commands.h"
#include "ping/TPing.h"
#include "platform/Prefix.h"
#include "platform/ProgramStarter.h"
#include "store/ServerStore.h"
#include "ui/CommandRunner.h"
#include "ui/CuePlayer.h"
#include "ui/ErrorBox.h"
#include "ui/LinkOpener.h"
#include "view/MainView.h"

class QMenu;

namespace tolvane::ui {

class TCheckListBox;
class THyperLabel;
class THyperTextBox;
class TLinkLabel;

inline constexpr int kClientWidth = 300;
inline constexpr int kClientHeight = 126;
inline constexpr const char* kMainCaption = " Kelm Tolvane \xC2\xB7 II";          // UTF-8
inline constexpr const char* kStartStatus = "Current Server  \xB7  Battle.net ";  // Windows-1252

// What the window works with besides its prefix. Each may be left empty: no cues play, errors
// go to the modal error box, no ping runs, programs start as detached processes, links open
// with the desktop's handler.
struct TMainFormServices {
    std::unique_ptr<CuePlayer> cues;
    ErrorReporter reportError;
    std::unique_ptr<TPing> ping;
    std::unique_ptr<platform::ProgramStarter> starter;
    std::unique_ptr<LinkOpener> links;
};

class TMainForm : public QWidget, public MainView {
    Q_OBJECT
public:
    // Runs FormCreate before returning.
    TMainForm(platform::Prefix prefix, TMainFormServices services, QWidget* parent = nullptr);
    TMainForm(platform::Prefix prefix, std::unique_ptr<CuePlayer> cues, ErrorReporter reportError = {},
              QWidget* parent = nullptr);
    ~TMainForm() override;

    ServerStore& Store() { return store_; }
    const platform::Prefix& WinePrefix() const { return prefix_; }
    // The quick-help window; it is not one of this window's pop-ups.
    void SetHelpForm(QWidget* helpForm) { helpForm_ = helpForm; }
    QWidget* HelpForm() const { return helpForm_; }
    // Stands in for the modal question box (tests answer for the user).
    void SetAsker(std::function<Answer(Question, const std::string&)> asker) { asker_ = std::move(asker); }
    // The one runner of this window's commands.
    CommandRunner& Runner() { return *runner_; }

    // Set once the hover sound has played; cleared over the background picture.
    bool HoverSoundPlayed = false;

    // MainView
    void ClearRows() override;
    void AddRow(const std::string& text) override;
    int RowCount() const override;
    std::string RowText(int row) const override;
    int HighlightedRow() const override;
    bool IsChecked(int row) const override;
    void SetChecked(int row, bool checked) override;
    void SetStatus(const std::string& text) override;
    std::string Status() const override;
    void PlayCue(Cue cue) override;
    void SetVisible(Control control, bool visible) override;
    bool IsVisible(Control control) const override;
    std::string NameBoxText() const override;
    std::string IpBoxText() const override;
    void SetNameBoxText(const std::string& text) override;
    void SetIpBoxText(const std::string& text) override;
    Answer Ask(Question kind, const std::string& text) override;
    void RunAside(const std::function<void()>& work) override;

signals:
    // The window was closed; the application ends.
    void Closed();
    // Exit or a completed Uninstall: the application ends without FormClose.
    void Terminated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    void BuildAddPanel();
    void BuildAboutPanel();
    void BuildMenus();
    void BindHandlers();
    // Binds a label-button's click to a command, run by the runner.
    void BindClick(THyperLabel* button, void (Commands::*command)());
    QWidget* ControlWidget(Control control) const;
    // Takes the controls under the panels out of reach while a panel is shown.
    void SetCovered(bool covered);
    // Where a key opens a button's menu: the middle of its lower edge.
    static QPoint UnderButton(const THyperLabel& button);

    // Handlers of the window's own, run by the runner like every command.
    void FormCreate();
    void FormClose();
    void MouseOverButton();
    void imgBackgroundMouseMove();
    void OpenMenu(THyperLabel* button, QMenu* menu, Qt::MouseButton pressed, QPoint point);
    void QuickHelp1Click();
    void Exit1Click();
    void UninstallTolvane1Click();

    platform::Prefix prefix_;
    ServerStore store_;
    std::unique_ptr<CuePlayer> cues_;
    ErrorReporter reportError_;
    std::unique_ptr<TPing> ping_;
    std::unique_ptr<platform::ProgramStarter> starter_;
    std::unique_ptr<LinkOpener> links_;
    // Opens links as a command of the runner's.
    std::unique_ptr<LinkOpener> runLinks_;
    CommandRunner* runner_;
    Commands commands_;
    std::function<Answer(Question, const std::string&)> asker_;
    QWidget* helpForm_ = nullptr;
    bool centred_ = false;
    bool closeHeld_ = false;
    // Ping's button had the focus when it was hidden, and how it got it.
    std::optional<Qt::FocusReason> pingFocus_;

    // The controls, in paint order, bottom first.
    QLabel* imgBackground;
    THyperLabel* BtnAboutOK;
    THyperLabel* BtnDelete;
    THyperLabel* BtnLaunchSC;
    THyperLabel* BtnAdd;
    THyperLabel* BtnEdit;
    QLabel* LblStatus;
    QFrame* Shape1;
    QFrame* Shape2;
    QFrame* Shape3;
    QFrame* Shape4;
    QFrame* Shape5;
    QFrame* Shape6;
    THyperLabel* BtnMenu;
    THyperLabel* BtnWeb;
    THyperLabel* btnPing;
    THyperLabel* BtnEmail;
    TCheckListBox* ServerList;
    QFrame* AddPanel;
    QFrame* AboutPanel;
    // Server panel.
    QLabel* Name;
    QLabel* IP;
    THyperTextBox* NameBox;
    THyperTextBox* IPbox;
    THyperLabel* BtnCancel;
    THyperLabel* BtnOk;
    // About panel.
    QLabel* Image1;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    TLinkLabel* LinkLabel1;
    // The popup menus.
    QMenu* PopupMenu;
    QMenu* PopupWeb;
    QMenu* PopupEmail;
};

}  // namespace tolvane::ui
