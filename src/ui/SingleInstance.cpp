#include "ui/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>
#include <system_error>
#include <unistd.h>

namespace tolvane::ui {
namespace {

constexpr char kComeForward[] = "come forward\n";
constexpr char kComing[] = "coming\n";

// The user's own runtime folder (private to the user), or the temporary folder without one.
QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
}

// The prefix's real folder: the same prefix reached through a link is the same prefix.
QString RealFolder(const std::filesystem::path& root) {
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(root, error);
    return QString::fromStdString((error ? std::filesystem::absolute(root) : real).string());
}

}  // namespace

SingleInstance::SingleInstance(const std::filesystem::path& prefixRoot, QObject* parent) : QObject(parent) {
    const QByteArray digest =
        QCryptographicHash::hash(RealFolder(prefixRoot).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    const QString name = QStringLiteral("tolvane-%1-%2").arg(QString::number(::getuid()), QString::fromLatin1(digest));
    const QString folder = RuntimeFolder();
    lockPath_ = folder + QLatin1Char('/') + name + QStringLiteral(".lock");
    socketPath_ = folder + QLatin1Char('/') + name + QStringLiteral(".socket");
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::Answer);
}

SingleInstance::~SingleInstance() {
    server_.close();
    if (lock_) lock_->unlock();
}

bool SingleInstance::TakeFirst() {
    lock_ = std::make_unique<QLockFile>(lockPath_);
    // Held for the whole run, however long: only a copy that is gone leaves it stale.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // A socket left by a copy that crashed is ours to replace now that we hold the lock.
    QLocalServer::removeServer(socketPath_);
    server_.listen(socketPath_);
    return true;
}

bool SingleInstance::HandOver() {
    // The first copy may have taken the lock a moment ago and not be listening yet.
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath_);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(kComeForward);
            if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
            while (!socket.canReadLine()) {
                if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) return false;
            }
            return socket.readLine() == kComing;
        }
        QThread::msleep(50);
    }
    return false;
}

void SingleInstance::Answer() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) return;
            const bool asked = socket->readLine() == kComeForward;
            if (asked) socket->write(kComing);
            socket->disconnectFromServer();
            if (asked && comeForward_) comeForward_();
        });
    }
}

}  // namespace tolvane::ui
