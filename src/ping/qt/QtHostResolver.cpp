#include "ping/qt/QtHostResolver.h"

#include <QAbstractEventDispatcher>
#include <QHostAddress>
#include <QHostInfo>
#include <QString>

#include "ping/IcmpEcho.h"
#include "platform/Cp1252.h"

namespace tolvane {

namespace {

// Every lookup's answer goes to an object that lasts as long as its thread. Qt keeps the
// callback of an answer it cannot deliver (to a context that is gone, or after an abort)
// for ever, so answers are always delivered, and a stale one is dropped by the callback.
QObject* ThreadContext() {
    thread_local QObject context;
    return &context;
}

}  // namespace

QtHostResolver::QtHostResolver() = default;

QtHostResolver::~QtHostResolver() { Cancel(); }

int QtHostResolver::Start(const std::string& name, Done done) {
    Cancel();
    // Without an event loop no answer could arrive (and Qt would keep the callback for ever).
    if (!QAbstractEventDispatcher::instance()) return static_cast<int>(QHostInfo::UnknownError);
    const std::shared_ptr<State> state = state_;
    const unsigned generation = ++state->generation;
    const QString host = QString::fromStdString(platform::Utf8FromCp1252(name));
    const int id = QHostInfo::lookupHost(host, ThreadContext(), [state, generation, done](const QHostInfo& info) {
        if (generation != state->generation) return;
        ++state->generation;  // answered: a later cancel has nothing to drop
        if (info.error() != QHostInfo::NoError) {
            done(static_cast<std::uint16_t>(info.error()), std::string());
            return;
        }
        for (const QHostAddress& address : info.addresses()) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol) {
                done(0, address.toString().toStdString());
                return;
            }
        }
        done(static_cast<std::uint16_t>(QHostInfo::HostNotFound), std::string());
    });
    return id < 0 ? static_cast<int>(QHostInfo::UnknownError) : 0;
}

void QtHostResolver::Cancel() {
    // The lookup runs on; its answer finds the generation moved on and is dropped.
    ++state_->generation;
}

std::unique_ptr<TPing> MakeWindowPing() {
    return std::make_unique<TPing>(std::make_unique<QtHostResolver>(), std::make_unique<IcmpEcho>());
}

}  // namespace tolvane
