#pragma once
// Real Wine for tests: a prefix made by Wine's own wineboot, `wine reg query` on it, and
// control of its wineserver. Wineboot runs once for all tests (it takes many seconds);
// each test gets a private prefix with copies of its registry files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tolvane::test {

// Whether wine, wineserver and wineboot can be run here.
bool WineAvailable();

// The shared prefix wineboot made (under the temporary folder, kept for later runs of the
// same Wine version). Tests must not change it; use WinePrefix.
std::filesystem::path WinebootPrefix();

// A private prefix: the wineboot prefix's registry files copied, its drive C linked.
// Its wineserver is stopped and the folder removed when the object goes.
class WinePrefix {
public:
    WinePrefix();
    ~WinePrefix();
    WinePrefix(const WinePrefix&) = delete;
    WinePrefix& operator=(const WinePrefix&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path systemReg() const { return root_ / "system.reg"; }

private:
    std::filesystem::path root_;
};

struct WineRun {
    int status = -1;   // exit status, -1 when it did not run or end normally
    std::string out;   // standard output
};

// Runs a Wine program (wine, wineserver, wineboot) with WINEPREFIX set to the prefix.
WineRun RunWine(const std::filesystem::path& prefix, const std::vector<std::string>& args);

// `wine reg query HKLM\<key> /v <name>`: the value's data, nothing when reg does not
// find it. Key, name and result are UTF-8; characters reg's code page (437) lacks come back as '?'.
std::optional<std::string> WineRegQuery(const std::filesystem::path& prefix, const std::string& key,
                                        const std::string& name);

// `wineserver -p`: a wineserver that stays until stopped.
void StartWineServer(const std::filesystem::path& prefix);
// `wineserver -k`, then waits until it has written the registry and gone.
void StopWineServer(const std::filesystem::path& prefix);
// `wineserver -w`: waits until the prefix's wineserver has gone by itself.
void WaitWineServer(const std::filesystem::path& prefix);

}  // namespace tolvane::test
