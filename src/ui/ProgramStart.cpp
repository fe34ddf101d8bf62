#include "ui/ProgramStart.h"

#include <QIcon>
#include <memory>
#include <optional>

#include "ping/qt/QtHostResolver.h"
#include "platform/Prefix.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/ModuleAudioOut.h"
#include "ui/TolvaneApplication.h"

namespace tolvane::ui {

int RunProgram(TolvaneApplication& app, const std::function<void(QWidget&)>& beforeShow) {
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/tolvane.ico")));

    std::optional<platform::Prefix> prefix;
    RunGuarded([](const std::string& text) { ShowErrorBox(text); }, [&] { prefix.emplace(platform::Prefix::Locate()); });
    if (!prefix) return 1;

    TMainFormServices services;
    services.cues = SystemCuePlayer();
    services.ping = MakeWindowPing();
    TMainForm mainForm(*prefix, std::move(services));
    QObject::connect(&mainForm, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&mainForm, &TMainForm::Terminated, &app, &QApplication::quit, Qt::QueuedConnection);

    THelpForm helpForm([&mainForm] { mainForm.PlayCue(Cue::ButtonClick); });
    mainForm.SetHelpForm(&helpForm);

    if (beforeShow) beforeShow(mainForm);
    mainForm.show();
    return app.exec();
}

}  // namespace tolvane::ui
