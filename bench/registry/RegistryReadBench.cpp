// Measures one read of the game's server value as the program makes it at start-up (a new
// registry object: open the key, ask whether the value exists, read it) on the system.reg of
// a prefix made by Wine's wineboot (about 1.7 MB; the trimmed copy among the test data when
// Wine is not installed), against opening that file and reading its bytes with one read call
// into a buffer of its size made for the purpose, as any reader of the file would. Prints the
// medians and their ratio, and for comparison the read into a buffer already in use.
//
//   bench_registry [rounds]    the measurement (default 101 rounds)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "TempPrefix.h"
#include "Wine.h"
#include "platform/registry/Registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kKey = "Software\\Battle.net\\Configuration";
constexpr const char* kValue = "Server List";

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <typename Work>
double Microseconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 101;
    const tolvane::test::TempPrefix prefix;
    const fs::path source = tolvane::test::WineMissing().empty() ? tolvane::test::WinebootPrefix() / "system.reg"
                                                                 : fs::path(TOLVANE_TRIMMED_SYSTEM_REG);
    fs::copy_file(source, prefix.systemReg(), fs::copy_options::overwrite_existing);
    {
        tolvane::platform::Registry registry(prefix.systemReg(), tolvane::platform::RegView::Bits32);
        if (!registry.OpenKey(kKey, true)) {
            std::fprintf(stderr, "cannot open the game's key in %s\n", prefix.systemReg().c_str());
            return 1;
        }
        registry.WriteString(kValue, "europe.battle.net");
    }
    const auto size = static_cast<std::size_t>(fs::file_size(prefix.systemReg()));
    std::vector<char> buffer(size + 1);
    const auto readInto = [&](char* into) {
        const int fd = ::open(prefix.systemReg().c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::read(fd, into, size + 1) != static_cast<ssize_t>(size)) std::exit(1);
        ::close(fd);
    };

    std::vector<double> reads, warmReads, values;
    std::string value;
    for (int i = 0; i < rounds; ++i) {
        reads.push_back(Microseconds([&] {
            const std::unique_ptr<char[]> fresh(new char[size + 1]);
            readInto(fresh.get());
        }));
        warmReads.push_back(Microseconds([&] { readInto(buffer.data()); }));
        values.push_back(Microseconds([&] {
            tolvane::platform::Registry registry(prefix.systemReg(), tolvane::platform::RegView::Bits32);
            registry.OpenKey(kKey, false);
            if (registry.ValueExists(kValue)) value = registry.ReadString(kValue);
        }));
    }
    if (value != "europe.battle.net") {
        std::fprintf(stderr, "read \"%s\" instead of the value written\n", value.c_str());
        return 1;
    }
    const double read = Median(reads), registry = Median(values);
    std::printf("registry: %s (%zu bytes), %d rounds\n", source.c_str(), size, rounds);
    std::printf("  open + one read of the file:   %8.1f us\n", read);
    std::printf("  the same into a buffer in use: %8.1f us  (for comparison)\n", Median(warmReads));
    std::printf("  the game's value read:         %8.1f us\n", registry);
    std::printf("  ratio value / file read:       %8.2f\n", registry / read);
    return 0;
}
