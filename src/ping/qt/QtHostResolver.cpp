#include "ping/qt/QtHostResolver.h"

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
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
}

std::unique_ptr<TPing> MakeWindowPing() {
    return std::make_unique<TPing>(std::make_unique<QtHostResolver>(), std::make_unique<IcmpEcho>());
}

}  // namespace tolvane
