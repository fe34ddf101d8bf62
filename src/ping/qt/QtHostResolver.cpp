#include "ping/qt/QtHostResolver.h"

#include <QAbstractEventDispatcher>
#include <QHostAddress>
#include <QHostInfo>
#include <QString>

#include "ping/IcmpEcho.h"
#include "platform/Cp1252.h"

namespace tolvane {

QtHostResolver::QtHostResolver() : context_(std::make_unique<QObject>()) {}

QtHostResolver::~QtHostResolver() { Cancel(); }

int QtHostResolver::Start(const std::string& name, Done done) {
    Cancel();
    // Without an event loop no answer could arrive (and Qt would keep the callback for ever).
    if (!QAbstractEventDispatcher::instance(context_->thread())) return static_cast<int>(QHostInfo::UnknownError);
    const unsigned generation = ++generation_;
    const QString host = QString::fromStdString(platform::Utf8FromCp1252(name));
    lookupId_ = QHostInfo::lookupHost(host, context_.get(), [this, generation, done](const QHostInfo& info) {
        if (generation != generation_) return;
        lookupId_ = -1;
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
    if (lookupId_ < 0) return static_cast<int>(QHostInfo::UnknownError);
    return 0;
}

void QtHostResolver::Cancel() {
    ++generation_;
    // The lookup runs on, but its answer goes to a context that is gone: Qt then drops it and
    // frees the callback. (Aborting the lookup would leave the callback behind.)
    if (lookupId_ >= 0) context_ = std::make_unique<QObject>();
    lookupId_ = -1;
}

std::unique_ptr<TPing> MakeWindowPing() {
    return std::make_unique<TPing>(std::make_unique<QtHostResolver>(), std::make_unique<IcmpEcho>());
}

}  // namespace tolvane
