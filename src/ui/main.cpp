// Tolvane II: start-up and the message loop.
#include <QIcon>
#include <memory>
#include <optional>

#include "ping/qt/QtHostResolver.h"
#include "platform/Prefix.h"
#include "ui/HelpUnit.h"
#include "ui/MainUnit.h"
#include "ui/QtAudioOut.h"
#include "ui/TolvaneApplication.h"
#include "ui/WaveCuePlayer.h"

int main(int argc, char** argv) {
    using namespace tolvane::ui;
    TolvaneApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/assets/tolvane.ico")));

    std::optional<tolvane::platform::Prefix> prefix;
    RunGuarded([](const std::string& text) { ShowErrorBox(text); },
               [&] { prefix.emplace(tolvane::platform::Prefix::Locate()); });
    if (!prefix) return 1;

    TMainFormServices services;
    services.cues = std::make_unique<WaveCuePlayer>(BuiltInCueImages(), std::make_unique<QtAudioOut>());
    services.ping = tolvane::MakeWindowPing();
    TMainForm mainForm(*prefix, std::move(services));
    QObject::connect(&mainForm, &TMainForm::Closed, &app, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&mainForm, &TMainForm::Terminated, &app, &QApplication::quit, Qt::QueuedConnection);

    THelpForm helpForm([&mainForm] { mainForm.PlayCue(tolvane::Cue::ButtonClick); });
    mainForm.SetHelpForm(&helpForm);

    mainForm.show();
    return app.exec();
}
