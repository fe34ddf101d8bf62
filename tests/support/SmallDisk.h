#pragma once
// A real file system of its own, small enough to fill up at once: a tmpfs mounted under the
// system's temporary folder, unmounted when the object goes. Mounting needs root; where it
// cannot be had, mounted() is false and whyNot() says why, for the test's skip message.
#include <cstddef>
#include <filesystem>
#include <string>

namespace tolvane::test {

class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::filesystem::path& root() const { return root_; }

    // Takes every free byte with a filler file, so that the next file that needs room fails
    // with ENOSPC; Free() gives the room back.
    void Fill();
    void Free();
    // Mounts it again read-only, or writable again; false when the system refused (a file
    // open for writing on it keeps it writable).
    bool SetReadOnly(bool readOnly);

private:
    std::filesystem::path root_;
    bool mounted_ = false;
    std::string whyNot_;
};

}  // namespace tolvane::test
