// The search of the fixed drives for a game file.
//
// The answer is the first hit of a depth-first walk: a folder's own files before its
// subfolders, subfolders in listing order. On a cold disk nearly all of the time goes to
// waiting for the disk, one folder at a time, so folders are read ahead by several readers at
// once, the ones the walk will need soonest first, while the walk itself still decides folder
// by folder in its own order. What the readers have read beyond the hit is simply dropped.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <vector>

#include "game/FileSystems.h"
#include "game/GameFiles.h"
#include "platform/Cp1252.h"
#include "platform/PrefixPaths.h"

namespace tolvane {
namespace {

// Readers besides the walk. A cold disk answers several requests at once far faster than
// one after another; past a handful, more only add threads.
constexpr unsigned kReaders = 8;

struct Folder {
    Folder(std::string hostPath, std::string diskName, const Folder* up, std::vector<std::uint32_t> position)
        : host(std::move(hostPath)), name(std::move(diskName)), parent(up), order(std::move(position)) {}

    std::string host;                  // where it is on this machine
    std::string name;                  // its name on disk; empty for the folder the search began in
    const Folder* parent;              // null for the folder the search began in
    std::vector<std::uint32_t> order;  // its place in the walk: the listing index at each level

    enum class State : std::uint8_t { Unread, Reading, Read };
    State state = State::Unread;  // guarded by the search's lock
    // Set once by whoever reads it, before it is marked Read.
    dev_t device = 0;
    bool hit = false;
    std::vector<std::unique_ptr<Folder>> subfolders;
};

// Earliest in the walk on top.
struct LaterInWalk {
    bool operator()(const Folder* a, const Folder* b) const { return a->order > b->order; }
};

bool IsDotOrDotDot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Lists one folder: whether the name is there as an entry that is not a folder (the file
// system's own lookup, links followed), and if not, its subfolders. Hidden folders (names
// beginning with "."), links to folders and file systems the search stays out of are not
// taken; a folder that cannot be read yields nothing.
void ReadFolder(Folder& folder, const platform::FileNameMatcher& matcher, const MountTable& mounts) {
    const bool top = folder.parent == nullptr;
    if (top && mounts.SkipsMountPoint(folder.host)) return;  // a drive that is a share
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (top ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.host.c_str(), flags);
    if (fd < 0) return;
    struct stat self {};
    if (::fstat(fd, &self) != 0 || ((top || self.st_dev != folder.parent->device) && mounts.Skips(self.st_dev))) {
        ::close(fd);
        return;
    }
    folder.device = self.st_dev;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    std::string prefix = folder.host;
    if (prefix.empty() || prefix.back() != '/') prefix += '/';
    std::vector<std::unique_ptr<Folder>> subfolders;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        unsigned char type = entry->d_type;
        if (matcher.matches(name)) {
            struct stat target {};
            if (::fstatat(fd, name, &target, 0) == 0 && !S_ISDIR(target.st_mode)) {
                folder.hit = true;
                break;
            }
        }
        if (name[0] == '.') continue;  // hidden
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) type = DT_DIR;
        }
        if (type != DT_DIR) continue;
        std::string host = prefix + name;
        if (mounts.SkipsMountPoint(host)) continue;
        std::vector<std::uint32_t> order = folder.order;
        order.push_back(static_cast<std::uint32_t>(subfolders.size()));
        subfolders.push_back(std::make_unique<Folder>(std::move(host), name, &folder, std::move(order)));
    }
    ::closedir(listing);
    if (!folder.hit) folder.subfolders = std::move(subfolders);
}

// The walk over one tree, with its readers.
class Search {
public:
    Search(std::string_view name, const std::string& hostTop)
        : matcher_(name),
          top_(std::make_unique<Folder>(hostTop, std::string(), nullptr, std::vector<std::uint32_t>{})) {}

    ~Search() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& reader : readers_) reader.join();
    }

    // The folder holding the first hit, or null.
    const Folder* Run() {
        StartReaders();
        std::vector<Folder*> pending{top_.get()};  // the next one last
        while (!pending.empty()) {
            Folder* folder = pending.back();
            pending.pop_back();
            Await(*folder);
            if (folder->hit) return folder;
            for (auto it = folder->subfolders.rbegin(); it != folder->subfolders.rend(); ++it)
                pending.push_back(it->get());
        }
        return nullptr;
    }

private:
    void StartReaders() {
        {
            std::lock_guard lock(mutex_);
            unread_.push(top_.get());
        }
        try {
            for (unsigned i = 0; i < kReaders; ++i) readers_.emplace_back([this] { ReadAhead(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the walk reads what the readers do not.
        }
    }

    // The walk's turn at a folder: read it now if no reader has taken it, else wait for it.
    void Await(Folder& folder) {
        std::unique_lock lock(mutex_);
        if (folder.state == Folder::State::Unread) {
            Read(folder, lock);
            return;
        }
        walkerWaiting_ = true;
        done_.wait(lock, [&] { return folder.state == Folder::State::Read; });
        walkerWaiting_ = false;
    }

    void ReadAhead() {
        std::unique_lock lock(mutex_);
        while (true) {
            ++idleReaders_;
            work_.wait(lock, [this] { return stop_ || !unread_.empty(); });
            --idleReaders_;
            if (stop_) return;
            Folder* folder = unread_.top();
            unread_.pop();
            if (folder->state == Folder::State::Unread) Read(*folder, lock);
        }
    }

    // Reads a folder with the lock released, then offers its subfolders to the readers.
    void Read(Folder& folder, std::unique_lock<std::mutex>& lock) {
        folder.state = Folder::State::Reading;
        lock.unlock();
        ReadFolder(folder, matcher_, mounts_);
        lock.lock();
        folder.state = Folder::State::Read;
        for (const auto& sub : folder.subfolders) unread_.push(sub.get());
        if (walkerWaiting_) done_.notify_one();
        for (std::size_t i = 0; i < folder.subfolders.size() && i < idleReaders_; ++i) work_.notify_one();
    }

    const platform::FileNameMatcher matcher_;
    const MountTable mounts_;
    std::unique_ptr<Folder> top_;

    std::mutex mutex_;
    std::condition_variable work_;  // something to read, or the end
    std::condition_variable done_;  // a folder has been read
    std::priority_queue<Folder*, std::vector<Folder*>, LaterInWalk> unread_;
    bool stop_ = false;
    bool walkerWaiting_ = false;
    std::size_t idleReaders_ = 0;
    std::vector<std::thread> readers_;
};

// The folder the search begins in, as the host names it with no link on the way, so that
// mount points below it read as the mount table writes them.
std::string HostTop(const std::filesystem::path& hostFolder) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(hostFolder.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : hostFolder.string();
}

}  // namespace

std::string FindFileInTree(std::string_view name, const std::string& folder, const std::filesystem::path& hostFolder) {
    Search search(name, HostTop(hostFolder));
    const Folder* hit = search.Run();
    if (!hit) return {};
    std::vector<const Folder*> chain;
    for (const Folder* f = hit; f->parent; f = f->parent) chain.push_back(f);
    std::string found = folder;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) found += platform::Cp1252FromUtf8((*it)->name) + "\\";
    return found + std::string(name);
}

std::string FindFileOnFixedDrives(const platform::Prefix& prefix, std::string_view name) {
    for (const platform::Drive& drive : prefix.drives()) {
        if (drive.type != platform::DriveType::Fixed) continue;
        std::string found = FindFileInTree(name, std::string(1, drive.letter) + ":\\", drive.root);
        if (!found.empty()) return found;
    }
    return {};
}

}  // namespace tolvane
