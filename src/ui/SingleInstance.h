#pragma once
// One copy of the program per prefix and user. The first start for a prefix holds a lock file
// and listens on a local socket, both named from the user and the prefix's real folder (links
// resolved), in the user's runtime folder; a later start for the same prefix finds the lock
// held, asks the first copy through the socket to bring its window forward, and ends. A copy
// that crashed leaves a lock whose process is gone, which the next start takes over.
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <filesystem>
#include <functional>
#include <memory>

namespace tolvane::ui {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const std::filesystem::path& prefixRoot, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and listens when no live copy holds it. True: this is the first copy.
    bool TakeFirst();
    // For a later copy: asks the first to come forward and waits for its answer; false when it
    // never answered.
    bool HandOver();
    // The first copy runs this when a later start asks for it (on the program's thread).
    void OnHandOver(std::function<void()> comeForward) { comeForward_ = std::move(comeForward); }

    // Where the lock and the socket live.
    const QString& LockPath() const { return lockPath_; }
    const QString& SocketPath() const { return socketPath_; }

private:
    void Answer();

    QString lockPath_, socketPath_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    std::function<void()> comeForward_;
};

}  // namespace tolvane::ui
