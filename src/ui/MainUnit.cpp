/*
 * Builds the main window from absolutely placed widgets, with two panels, the server panel and the
 * about panel, which cover the list and buttons while shown. Every click, key, hover, menu item,
 * link and ping answer is wrapped into a command on runner_. Those commands call into commands_,
 * which reaches back through the view methods at the end of the file (rows, status, visibility,
 * Ask, RunAside). Text crosses between the command logic's Windows-1252 bytes and Qt's Unicode in
 * FromCp1252 and ToCp1252. A close asked for while a command runs is held until the runner is
 * idle.
 */
#include "ui/MainUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "platform/Cp1252.h"
#include "ui/Accessibility.h"
#include "ui/Colors.h"
#include "ui/HelpUnit.h"
#include "ui/Menus.h"
#include "ui/MessageBox.h"
#include "ui/WindowFont.h"
#include "ui/widgets/CheckListBox.h"
#include "ui/widgets/HyperLabel.h"
#include "ui/widgets/HyperTextBox.h"
#include "ui/widgets/LinkLabel.h"

namespace tolvane::ui {
namespace {

// The server file's Windows path. It is resolved inside the prefix by ServerFileOf and is also
// handed to the store as is.
constexpr const char* kServerFileWindowsPath = "C:\\WINDOWS\\TL.dat";
constexpr const char* kAuthorName = "Tolvane crew";

// The command logic works in Windows-1252 bytes and the widgets in Unicode; these two conversions
// sit at every crossing.
QString FromCp1252(const std::string& text) { return QString::fromStdString(platform::Utf8FromCp1252(text)); }
std::string ToCp1252(const QString& text) { return platform::Cp1252FromUtf8(text.toStdString()); }

std::filesystem::path ServerFileOf(const platform::Prefix& prefix) {
    // Without a drive C: the path stays empty and the file cannot be created, which
    // OpenServerFile reports.
    return prefix.resolve(kServerFileWindowsPath).value_or(std::filesystem::path());
}

void PaintText(QWidget* widget, const QColor& text) { SetPaletteColor(*widget, QPalette::WindowText, text); }

// Auto-fill is needed for the Window colour to be painted at all.
void Paint(QWidget* widget, const QColor& background, const QColor& text) {
    SetPaletteColor(*widget, QPalette::Window, background);
    PaintText(widget, text);
    widget->setAutoFillBackground(true);
}

// Plain text, so a caption is never read as rich text.
QLabel* MakeLabel(const QString& caption, QWidget* parent, QRect geometry, Qt::Alignment alignment) {
    auto* label = new QLabel(caption, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(geometry);
    label->setAlignment(alignment);
    label->setContextMenuPolicy(Qt::PreventContextMenu);
    return label;
}

// Label-buttons are green on navy, turning white while the pointer is over them. The default
// alignment is top-centre.
THyperLabel* MakeButton(const QString& caption, QWidget* parent, QRect geometry,
                        Qt::Alignment alignment = Qt::AlignHCenter | Qt::AlignTop) {
    auto* button = new THyperLabel(caption, parent);
    button->setTextFormat(Qt::PlainText);
    button->setGeometry(geometry);
    button->setAlignment(alignment);
    button->SetBackground(kNavy);
    button->SetColorLeave(kGreen);
    button->SetColorEnter(kWhite);
    return button;
}

// A frameless frame filled with one colour, so a 1-pixel-wide or 1-pixel-high geometry draws a
// line.
QFrame* MakeLine(QWidget* parent, QRect geometry, const QColor& color) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setGeometry(geometry);
    Paint(line, color, color);
    return line;
}

// Both panels share this geometry, which covers the server list and the first column of buttons.
// They start hidden.
QFrame* MakePanel(QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setGeometry(18, 15, 264, 69);
    Paint(panel, kBlack, kWhite);
    panel->setContextMenuPolicy(Qt::PreventContextMenu);
    panel->hide();
    return panel;
}

// Opens each link as a command of the window's runner, through the opener it is given.
class RunnerLinkOpener : public LinkOpener {
public:
    // Holds references only, so the runner and the opener must outlive it. The address is captured
    // by value, so the open waits behind a running command, and anything it throws is reported.
    RunnerLinkOpener(CommandRunner& runner, LinkOpener& opener) : runner_(runner), opener_(opener) {}
    void Open(const QUrl& address) override {
        runner_.Run([this, address] { opener_.Open(address); });
    }

private:
    CommandRunner& runner_;
    LinkOpener& opener_;
};

}  // namespace

// Delegates with ping, starter and links left null. Ping then stays absent, and the other two take
// their defaults in the main constructor.
TMainForm::TMainForm(platform::Prefix prefix, std::unique_ptr<CuePlayer> cues, ErrorReporter reportError,
                     QWidget* parent)
    : TMainForm(std::move(prefix),
                TMainFormServices{std::move(cues), std::move(reportError), nullptr, nullptr, nullptr}, parent) {}

// Default error reporting shows a box parented to this window; default starting and link opening
// are used when none are given. commands_ is handed the store, the prefix, this window as its
// view, the ping (possibly null) and the starter.
TMainForm::TMainForm(platform::Prefix prefix, TMainFormServices services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      prefix_(std::move(prefix)),
      // The prefix, and drive C wherever it lies, are where a link by the server file's name
      // may lead freely.
      store_(ServerFileOf(prefix_), kServerFileWindowsPath, platform::FileOps::System(),
             {prefix_.root(), prefix_.root() / "dosdevices" / "c:"}),
      cues_(std::move(services.cues)),
      reportError_(services.reportError ? std::move(services.reportError)
                                        : ErrorReporter([this](const std::string& text) { ShowErrorBox(text, this); })),
      ping_(std::move(services.ping)),
      starter_(services.starter ? std::move(services.starter) : std::make_unique<platform::ProcessStarter>()),
      links_(services.links ? std::move(services.links) : std::make_unique<DesktopLinkOpener>()),
      runner_(new CommandRunner(reportError_, this)),
      commands_(store_, prefix_, *this, ping_.get(), *starter_) {
    // Created before BuildControls and BuildMenus, both of which dereference runLinks_.
    runLinks_ = std::make_unique<RunnerLinkOpener>(*runner_, *links_);
    setWindowTitle(QString::fromUtf8(kMainCaption));
    setWindowIcon(QIcon(QStringLiteral(":/assets/tolvane.ico")));
    setFixedSize(kClientWidth, kClientHeight);
    setFont(WindowFont());
    Paint(this, kBlack, kWhite);
    setContextMenuPolicy(Qt::PreventContextMenu);
    HideDecorationFromAssistiveTools();
    BuildControls();
    BuildMenus();
    BindHandlers();
    // The keyboard starts on the server list.
    ServerList->setFocus(Qt::OtherFocusReason);
    // Nothing is running yet, so FormCreate runs at once; whatever it throws reaches reportError_,
    // even before the window is shown.
    runner_->Run([this] { FormCreate(); });
    // The ping's set-up error is raised inside a command so that it goes through the same error
    // report, after FormCreate's.
    if (ping_ && !ping_->SetupError().empty()) runner_->Run([this] { throw PingError(ping_->SetupError()); });
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildControls() {
    imgBackground = new QLabel(this);
    imgBackground->setGeometry(0, 0, 300, 126);
    imgBackground->setPixmap(QPixmap(QStringLiteral(":/assets/background.jpg")));
    imgBackground->setMouseTracking(true);
    imgBackground->setContextMenuPolicy(Qt::PreventContextMenu);

    const Qt::Alignment centred = Qt::AlignCenter;
    // The about panel's OK sits almost exactly where Play Starcraft does and starts hidden.
    BtnAboutOK = MakeButton(QStringLiteral("OK"), this, {220, 89, 62, 24}, centred);
    BtnAboutOK->setWordWrap(true);
    BtnAboutOK->hide();
    BtnDelete = MakeButton(QStringLiteral("\u00AB Delete \u00BB"), this, {153, 33, 60, 13});
    BtnLaunchSC = MakeButton(QStringLiteral("Play Starcraft"), this, {222, 89, 62, 24}, centred);
    BtnLaunchSC->setWordWrap(true);
    BtnAdd = MakeButton(QStringLiteral("\u00AB Add \u00BB"), this, {153, 16, 60, 13});
    BtnEdit = MakeButton(QStringLiteral("\u00AB Edit \u00BB"), this, {153, 50, 60, 13});

    LblStatus = MakeLabel(FromCp1252(kStartStatus), this, {18, 89, 195, 24}, centred);
    Paint(LblStatus, kNavy, kWhite);

    // Silver lines with short grey stubs at their ends.
    Shape1 = MakeLine(this, {217, 17, 1, 94}, kSilver);
    Shape2 = MakeLine(this, {18, 84, 264, 1}, kSilver);
    Shape3 = MakeLine(this, {270, 84, 12, 1}, kGrey);
    Shape4 = MakeLine(this, {18, 84, 12, 1}, kGrey);
    Shape5 = MakeLine(this, {217, 17, 1, 12}, kGrey);
    Shape6 = MakeLine(this, {217, 100, 1, 12}, kGrey);

    BtnMenu = MakeButton(QStringLiteral("- Menu -"), this, {222, 20, 60, 13});
    BtnWeb = MakeButton(QStringLiteral("- Web -"), this, {222, 42, 60, 13});
    btnPing = MakeButton(QStringLiteral("\u00AB Ping \u00BB"), this, {153, 67, 60, 13});
    BtnEmail = MakeButton(QStringLiteral("- E\u00B7mail -"), this, {222, 64, 60, 13});

    ServerList = new TCheckListBox(this);
    ServerList->setGeometry(18, 15, 132, 65);
    QPalette p = ServerList->palette();
    p.setColor(QPalette::Base, kSlate);
    p.setColor(QPalette::Text, kWhite);
    // Its scroll bar in the label-buttons' colours: green on navy, white while pressed.
    p.setColor(QPalette::Button, kNavy);
    p.setColor(QPalette::ButtonText, kGreen);
    p.setColor(QPalette::BrightText, kWhite);
    ServerList->setPalette(p);

    // AboutPanel is created after AddPanel, so as a later sibling it is stacked above it.
    AddPanel = MakePanel(this);
    BuildAddPanel();
    AboutPanel = MakePanel(this);
    BuildAboutPanel();

    // Tab order as the eye reads the window: the list, the column beside it, the column on the
    // right, then Play Starcraft (or the about panel's OK); in the server panel name, address,
    // OK, Cancel. Hidden controls are passed over, and covered ones are disabled (SetCovered).
    QWidget* const order[] = {ServerList,  BtnAdd,     BtnDelete, BtnEdit, btnPing, BtnMenu,   BtnWeb,    BtnEmail,
                              BtnLaunchSC, BtnAboutOK, NameBox,   IPbox,   BtnOk,   BtnCancel, LinkLabel1};
    // Links each control to the next: 15 controls give 14 pairs, from ServerList to BtnAdd through
    // to BtnCancel to LinkLabel1.
    for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

    // Each control is known by its name in the window's layout.
    const std::pair<QObject*, const char*> names[] = {{imgBackground, "imgBackground"},
                                                      {BtnAboutOK, "BtnAboutOK"},
                                                      {BtnDelete, "BtnDelete"},
                                                      {BtnLaunchSC, "BtnLaunchSC"},
                                                      {BtnAdd, "BtnAdd"},
                                                      {BtnEdit, "BtnEdit"},
                                                      {LblStatus, "LblStatus"},
                                                      {Shape1, "Shape1"},
                                                      {Shape2, "Shape2"},
                                                      {Shape3, "Shape3"},
                                                      {Shape4, "Shape4"},
                                                      {Shape5, "Shape5"},
                                                      {Shape6, "Shape6"},
                                                      {BtnMenu, "BtnMenu"},
                                                      {BtnWeb, "BtnWeb"},
                                                      {btnPing, "btnPing"},
                                                      {BtnEmail, "BtnEmail"},
                                                      {ServerList, "ServerList"},
                                                      {AddPanel, "AddPanel"},
                                                      {AboutPanel, "AboutPanel"},
                                                      {Name, "Name"},
                                                      {IP, "IP"},
                                                      {NameBox, "NameBox"},
                                                      {IPbox, "IPbox"},
                                                      {BtnCancel, "BtnCancel"},
                                                      {BtnOk, "BtnOk"},
                                                      {Image1, "Image1"},
                                                      {Label1, "Label1"},
                                                      {Label2, "Label2"},
                                                      {Label3, "Label3"},
                                                      {LinkLabel1, "LinkLabel1"}};
    for (const auto& [control, name] : names) control->setObjectName(QLatin1String(name));

    // What assistive tools call the controls whose text does not say it.
    ServerList->setAccessibleName(QStringLiteral("Servers"));
    LblStatus->setAccessibleName(QStringLiteral("Status"));
    // Kept equal to the status text here and in SetStatus, so assistive tools read the current
    // status.
    LblStatus->setAccessibleDescription(LblStatus->text());
    NameBox->setAccessibleName(QStringLiteral("Server name"));
    IPbox->setAccessibleName(QStringLiteral("Server address"));
    AddPanel->setAccessibleName(QStringLiteral("Server"));
    AboutPanel->setAccessibleName(QStringLiteral("About Tolvane"));
    Image1->setAccessibleName(QStringLiteral("Tolvane"));
    // The picture behind the window and the lines drawn on it are decoration only.
    for (QWidget* decoration :
         {static_cast<QWidget*>(imgBackground), static_cast<QWidget*>(Shape1), static_cast<QWidget*>(Shape2),
          static_cast<QWidget*>(Shape3), static_cast<QWidget*>(Shape4), static_cast<QWidget*>(Shape5),
          static_cast<QWidget*>(Shape6)})
        SetDecorative(*decoration);
}

void TMainForm::BuildAddPanel() {
    Name = MakeLabel(QStringLiteral("Name"), AddPanel, {0, 8, 44, 21}, Qt::AlignCenter);
    Paint(Name, kNavy, kWhite);
    IP = MakeLabel(QStringLiteral("IP"), AddPanel, {0, 36, 44, 21}, Qt::AlignCenter);
    Paint(IP, kNavy, kWhite);

    // The loop runs over the members' addresses so that both boxes get the same set-up; each holds
    // at most 25 characters.
    for (THyperTextBox** box : {&NameBox, &IPbox}) {
        *box = new THyperTextBox(AddPanel);
        // Black text on the classic entry-field white, whatever the desktop's palette.
        (*box)->SetEntryColors(kWhite, kNavy, kWhite);
        (*box)->SetMaxLength(25);
        (*box)->SetColorEnter(kBlack);
        (*box)->SetColorLeave(kBlack);
        (*box)->setCursor(Qt::IBeamCursor);
    }
    NameBox->setGeometry(48, 8, 153, 21);
    IPbox->setGeometry(48, 36, 153, 21);

    // Cancel sits above OK, beside the name box.
    BtnCancel = MakeButton(QStringLiteral("Cancel"), AddPanel, {210, 8, 60, 21}, Qt::AlignCenter);
    BtnOk = MakeButton(QStringLiteral("OK"), AddPanel, {210, 36, 60, 21}, Qt::AlignCenter);
}

void TMainForm::BuildAboutPanel() {
    Image1 = new QLabel(AboutPanel);
    Image1->setGeometry(10, 6, 32, 32);
    Image1->setScaledContents(true);
    Image1->setPixmap(QPixmap(QStringLiteral(":/assets/logo.jpg")));
    Image1->setContextMenuPolicy(Qt::PreventContextMenu);

    Label1 = MakeLabel(QStringLiteral("Kelm Tolvane 2.0"), AboutPanel, {64, 2, 185, 17}, Qt::AlignCenter);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    PaintText(Label1, kGreen);
    Label2 = MakeLabel(QStringLiteral("For use with Windows 9x and Starcraft"), AboutPanel, {39, 24, 232, 17},
                       Qt::AlignCenter);
    PaintText(Label2, kWhite);
    Label3 = MakeLabel(QStringLiteral("Written for Kelm by"), AboutPanel, {63, 42, 113, 17},
                       Qt::AlignLeft | Qt::AlignVCenter);
    PaintText(Label3, kWhite);

    // The link opens through runLinks_, so a click on it runs as a command of the runner.
    LinkLabel1 = new TLinkLabel(QString::fromLatin1(kAuthorName), QString::fromLatin1(kAuthorMailAddress), *runLinks_,
                                AboutPanel);
    LinkLabel1->setGeometry(175, 42, 73, 17);
    LinkLabel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    PaintText(LinkLabel1, kLime);
    LinkLabel1->setContextMenuPolicy(Qt::PreventContextMenu);
}

void TMainForm::BuildMenus() {
    // Wraps a handler so that choosing the menu item hands a copy of it to runner_ each time it
    // fires.
    const auto run = [this](std::function<void()> handler) {
        return [this, handler = std::move(handler)] { runner_->Run(handler); };
    };
    MenuCommands commands;
    commands.QuickHelp1Click = run([this] { QuickHelp1Click(); });
    commands.DeleteBnCache = run([this] { commands_.DeleteCache(); });
    commands.ResetServers1Click = run([this] { commands_.ResetServers(); });
    commands.UninstallTolvane1Click = run([this] { UninstallTolvane1Click(); });
    commands.About1Click = run([this] { commands_.ShowAbout(); });
    commands.Exit1Click = run([this] { Exit1Click(); });
    PopupMenu = BuildPopupMenu(commands, this);
    PopupWeb = BuildPopupWeb(*runLinks_, this);
    PopupEmail = BuildPopupEmail(*runLinks_, this);
}

// Click and KeyPress on a label-button both run the same command through a pointer to a member of
// Commands.
void TMainForm::BindClick(THyperLabel* button, void (Commands::*command)()) {
    const auto run = [this, command] { runner_->Run([this, command] { (commands_.*command)(); }); };
    connect(button, &THyperLabel::Click, this, run);
    connect(button, &THyperLabel::KeyPress, this, run);
}

void TMainForm::BindHandlers() {
    if (ping_) {
        // Ping answers become commands, so an answer arriving while another command runs waits its
        // turn; the error code and the reply count are captured by value.
        ping_->OnDnsLookupDone = [this](std::uint16_t error) {
            runner_->Run([this, error] { commands_.PingLookupDone(error); });
        };
        ping_->OnEchoReply = [this](std::int32_t replies) {
            runner_->Run([this, replies] { commands_.ShowEchoReply(replies); });
        };
    }
    // The filter lets imgBackgroundMouseMove run for pointer moves over the background.
    imgBackground->installEventFilter(this);

    for (THyperLabel* button :
         {BtnAdd, BtnDelete, BtnEdit, btnPing, BtnMenu, BtnWeb, BtnEmail, BtnLaunchSC, BtnAboutOK})
        connect(button, &THyperLabel::MouseMove, this, [this] { runner_->Run([this] { MouseOverButton(); }); });

    BindClick(BtnAdd, &Commands::OpenAddPanel);
    BindClick(BtnEdit, &Commands::OpenEditPanel);
    BindClick(BtnDelete, &Commands::DeleteServer);
    BindClick(BtnOk, &Commands::SavePanel);
    BindClick(BtnCancel, &Commands::CancelPanel);
    BindClick(BtnLaunchSC, &Commands::PlayStarcraft);
    BindClick(btnPing, &Commands::PingServer);
    BindClick(BtnAboutOK, &Commands::CloseAbout);

    // A mouse press opens the menu where it was pressed; a key opens it at UnderButton, the middle
    // of the button's lower edge.
    for (auto [button, menu] : {std::pair{BtnMenu, PopupMenu}, {BtnWeb, PopupWeb}, {BtnEmail, PopupEmail}}) {
        connect(button, &THyperLabel::MouseDown, this,
                [this, button, menu](Qt::MouseButton pressed, Qt::KeyboardModifiers, QPoint at) {
                    runner_->Run([=, this] { OpenMenu(button, menu, pressed, at); });
                });
        // From the keyboard the menu opens under the button, as a press at its lower edge would.
        button->SetOpensMenu(true);
        connect(button, &THyperLabel::KeyPress, this, [this, button, menu] {
            runner_->Run([=, this] { OpenMenu(button, menu, Qt::LeftButton, UnderButton(*button)); });
        });
    }
    // Shift+F10 and the Menu key open the command menu, as a key on Menu does, while Menu is in reach.
    auto* commandMenuKey = new QAction(this);
    commandMenuKey->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    commandMenuKey->setShortcutContext(Qt::WindowShortcut);
    addAction(commandMenuKey);
    connect(commandMenuKey, &QAction::triggered, this, [this] {
        // Checked first, so while a panel covers Menu and has disabled it, the shortcut does
        // nothing.
        if (BtnMenu->isVisible() && BtnMenu->isEnabled()) BtnMenu->Press();
    });

    // A click on a check box and a double click both choose the server.
    const auto choose = [this] { runner_->Run([this] { commands_.ChooseServer(); }); };
    connect(ServerList, &TCheckListBox::ClickCheck, this, choose);
    connect(ServerList, &TCheckListBox::DoubleClick, this, choose);
}

// ---- start-up and shut-down ----

void TMainForm::FormCreate() {
    // Clearing the flag lets the first hover over a button play its cue.
    HoverSoundPlayed = false;
    commands_.Start();
}

// Runs as a command from closeEvent, and only once the runner is idle.
void TMainForm::FormClose() { store_.CloseServerFile(); }

void TMainForm::showEvent(QShowEvent* event) {
    // Centred only on the first show the program asks for; shows that come from the window system,
    // such as a restore from minimised, are skipped.
    if (!centred_ && !event->spontaneous()) {
        centred_ = true;
        if (QScreen* s = screen()) setGeometry(QRect(s->availableGeometry().center() - rect().center(), size()));
    }
    QWidget::showEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // A close while a command runs is held, and done once it and all that waited have ended.
    if (runner_->Busy()) {
        event->ignore();
        if (!closeHeld_) {
            closeHeld_ = true;
            runner_->WhenIdle([this] {
                closeHeld_ = false;
                close();
            });
        }
        return;
    }
    // The runner is idle here, so FormClose runs at once, before the close is accepted.
    runner_->Run([this] { FormClose(); });
    // A lookup still running must not report into a window that is going away.
    if (ping_) ping_->CancelLookup();
    event->accept();
    // Emitted only after the close has been accepted.
    emit Closed();
}

// ---- hover feedback ----

void TMainForm::MouseOverButton() {
    // The cue plays once, and again only after the pointer has crossed the background, which
    // resets the flag.
    if (HoverSoundPlayed) return;
    HoverSoundPlayed = true;
    PlayCue(Cue::MouseOver);
}

void TMainForm::imgBackgroundMouseMove() {
    HoverSoundPlayed = false;
    // Hide this window's own pop-ups (its menus); the quick-help window stays as it is.
    for (QObject* child : children()) {
        auto* popup = qobject_cast<QWidget*>(child);
        if (popup && popup != helpForm_ && popup->isWindow() && popup->isVisible()) popup->hide();
    }
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // Always passes the event on, so the background label still receives it.
    if (watched == imgBackground && event->type() == QEvent::MouseMove)
        runner_->Run([this] { imgBackgroundMouseMove(); });
    return QWidget::eventFilter(watched, event);
}

// ---- the window's own handlers ----

QPoint TMainForm::UnderButton(const THyperLabel& button) { return {button.width() / 2, button.height()}; }

void TMainForm::keyPressEvent(QKeyEvent* event) {
    // Keys the focused control left: in the server panel Enter is OK and Escape is Cancel; in
    // the about panel either closes it.
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    // The keypad flag is removed so keypad Enter counts as Enter with no modifiers.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((enter || escape) && modifiers == Qt::NoModifier) {
        // The server panel is checked first, so it takes Enter and Escape if both panels are
        // shown.
        if (!AddPanel->isHidden()) {
            THyperLabel* button = enter ? BtnOk : BtnCancel;
            event->accept();
            // Auto-repeat is swallowed, so holding the key presses the button only once.
            if (!event->isAutoRepeat()) button->Press();
            return;
        }
        if (!AboutPanel->isHidden() && !BtnAboutOK->isHidden()) {
            event->accept();
            if (!event->isAutoRepeat()) BtnAboutOK->Press();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::OpenMenu(THyperLabel* button, QMenu* menu, Qt::MouseButton pressed, QPoint point) {
    // The menu logic is given the click cue and a way to bring the button back to its resting
    // colour.
    MenuButtonMouseDown(*button, pressed, point, *menu,
                        {[this] { PlayCue(Cue::ButtonClick); }, [button] { button->ShowColorLeave(); }});
}
void TMainForm::QuickHelp1Click() {
    // The help window may be a THelpForm or another widget; with none set, nothing happens.
    if (auto* help = qobject_cast<THelpForm*>(helpForm_)) {
        help->ShowQuickHelp();
    } else if (helpForm_) {
        helpForm_->show();
        helpForm_->raise();
        helpForm_->activateWindow();
    }
}

// Closes the server file directly rather than through FormClose, then emits Terminated.
void TMainForm::Exit1Click() {
    store_.CloseServerFile();
    emit Terminated();
}

void TMainForm::UninstallTolvane1Click() {
    // Ends the program only when Uninstall reports true.
    if (commands_.Uninstall()) emit Terminated();
}

// ---- the view the command logic sees ----

void TMainForm::ClearRows() { ServerList->ClearRows(); }
void TMainForm::AddRow(const std::string& text) { ServerList->AddRow(FromCp1252(text)); }
int TMainForm::RowCount() const { return ServerList->count(); }
std::string TMainForm::RowText(int row) const {
    const QListWidgetItem* item = ServerList->item(row);
    // A row out of range gives an empty string.
    return item ? ToCp1252(item->text()) : std::string();
}
int TMainForm::HighlightedRow() const { return ServerList->HighlightedRow(); }
bool TMainForm::IsChecked(int row) const { return ServerList->IsChecked(row); }
void TMainForm::SetChecked(int row, bool checked) { ServerList->SetChecked(row, checked); }
void TMainForm::SetStatus(const std::string& text) {
    LblStatus->setText(FromCp1252(text));
    LblStatus->setAccessibleDescription(LblStatus->text());
}
std::string TMainForm::Status() const { return ToCp1252(LblStatus->text()); }

void TMainForm::PlayCue(Cue cue) {
    // With no cue player, every cue is silent.
    if (cues_) cues_->PlayCue(cue);
}

QWidget* TMainForm::ControlWidget(Control control) const {
    switch (control) {
    case Control::BtnLaunchSC: return BtnLaunchSC;
    case Control::AddPanel: return AddPanel;
    case Control::AboutPanel: return AboutPanel;
    case Control::BtnAboutOK: return BtnAboutOK;
    case Control::BtnPing: return btnPing;
    }
    // A value no case matches gives null, which SetVisible and IsVisible treat as an absent
    // control.
    return nullptr;
}

void TMainForm::SetVisible(Control control, bool visible) {
    QWidget* w = ControlWidget(control);
    if (!w) return;
    const bool panel = w == AddPanel || w == AboutPanel;
    if (!panel) {
        // Ping hides its button while it works: the focus comes back to it afterwards.
        const bool hadFocus = w->hasFocus();
        // Ping hides itself while it works. If it had the focus, the reason is remembered:
        // ShortcutFocusReason when its focus mark was shown, so the mark comes back with the
        // focus, and OtherFocusReason otherwise. On reshow the focus returns only if the button is
        // enabled, and the memory is cleared either way.
        const bool marked = w == btnPing && btnPing->ShowsFocusMark();
        w->setVisible(visible);
        if (w == btnPing && !visible && hadFocus) pingFocus_ = marked ? Qt::ShortcutFocusReason : Qt::OtherFocusReason;
        if (w == btnPing && visible && pingFocus_) {
            if (btnPing->isEnabled()) btnPing->setFocus(*pingFocus_);
            pingFocus_.reset();
        }
        // The about panel's OK takes the focus when it appears while that panel is shown.
        if (w == BtnAboutOK && visible && !AboutPanel->isHidden()) BtnAboutOK->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Recorded so the focus goes back to the list only when a panel that was really shown is
    // hidden.
    const bool wasShown = !w->isHidden();
    if (visible) {
        w->show();
        SetCovered(true);
        if (w == AddPanel) NameBox->setFocus(Qt::TabFocusReason);
    } else {
        // Hiding one panel leaves the controls covered while the other is still shown. Example:
        // hiding AboutPanel while AddPanel is shown calls SetCovered(true).
        SetCovered(!(w == AddPanel ? AboutPanel : AddPanel)->isHidden());
        w->hide();
        // Back to the list, where the keyboard was before the panel opened.
        if (wasShown) ServerList->setFocus(Qt::OtherFocusReason);
    }
}

// Disabled widgets get neither keyboard nor mouse. Eight controls are listed; BtnLaunchSC and
// BtnAboutOK are not, so they stay enabled.
void TMainForm::SetCovered(bool covered) {
    // While a panel is shown it covers the list and both columns of buttons: out of reach of
    // the keyboard and the mouse alike, and unavailable to assistive tools.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ServerList, BtnAdd, BtnDelete, BtnEdit, btnPing, BtnMenu, BtnWeb, BtnEmail})
        w->setEnabled(!covered);
}

bool TMainForm::IsVisible(Control control) const {
    const QWidget* w = ControlWidget(control);
    // isHidden reads the widget's own flag, so a control counts as visible even before the window
    // itself is shown.
    return w && !w->isHidden();
}

std::string TMainForm::NameBoxText() const { return ToCp1252(NameBox->text()); }
std::string TMainForm::IpBoxText() const { return ToCp1252(IPbox->text()); }
void TMainForm::SetNameBoxText(const std::string& text) { NameBox->setText(FromCp1252(text)); }
void TMainForm::SetIpBoxText(const std::string& text) { IPbox->setText(FromCp1252(text)); }

namespace {

// A question box that tells a close by its title bar from a press of its buttons (Qt counts
// both as the escape button, and a box with OK alone would read the close as OK).
class QuestionBox : public MessageBox {
public:
    using MessageBox::MessageBox;
    // Set only when the box gets a close event, which a press of one of its buttons does not send.
    bool closedByFrame = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        closedByFrame = true;
        MessageBox::closeEvent(event);
    }
};

}  // namespace

// Runs on runner_, so input is dropped and other commands wait until the work ends.
void TMainForm::RunAside(const std::function<void()>& work) { runner_->RunAside(work); }

Answer TMainForm::Ask(Question kind, const std::string& text) {
    // When an asker is set, it answers in place of the box.
    if (asker_) return asker_(kind, text);
    QuestionBox box(this);
    box.setTextFormat(Qt::PlainText);
    box.setText(FromCp1252(text));
    QPushButton* yes = nullptr;
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* no = nullptr;
    // Confirm gives Yes, the default, and No, the escape. Warning gives OK and Cancel, with Cancel
    // as the escape. Any other kind gives OK alone, with no escape button set.
    if (kind == Question::Confirm) {
        box.setWindowTitle(QStringLiteral("Confirm"));
        box.setIcon(QMessageBox::Question);
        yes = box.addButton(QMessageBox::Yes);
        no = box.addButton(QMessageBox::No);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
    } else {
        box.setWindowTitle(QStringLiteral("Warning"));
        box.setIcon(QMessageBox::Warning);
        ok = box.addButton(QMessageBox::Ok);
        box.setDefaultButton(ok);
        if (kind == Question::Warning) {
            cancel = box.addButton(QMessageBox::Cancel);
            box.setEscapeButton(cancel);
        }
    }
    box.exec();
    // Checked before clickedButton, so a close by the title bar reads as Closed whatever button Qt
    // reports.
    if (box.closedByFrame) return Answer::Closed;
    QAbstractButton* answer = box.clickedButton();
    if (answer && answer == yes) return Answer::Yes;
    if (answer && answer == no) return Answer::No;
    if (answer && answer == ok) return Answer::Ok;
    if (answer && answer == cancel) return Answer::Cancel;
    // No button was recognised, so the answer is Closed.
    return Answer::Closed;
}

}  // namespace tolvane::ui
