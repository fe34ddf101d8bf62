/*
 * Makes a network namespace with only loopback up, and lets threads enter it or act inside it.
 * Make creates it on a short-lived thread and holds it through a descriptor to that thread's
 * namespace file. EnterThisThread moves the caller in with setns, and SetSysctl writes a net
 * sysctl from inside Run. DropRawSocketCapabilityOfThisThread clears CAP_NET_RAW from the calling
 * thread.
 */
#include "NetNamespace.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace tolvane::test {
namespace {

std::system_error SystemError(const std::string& what) { return {errno, std::generic_category(), what}; }

// A new namespace's lo is down: the flags are read, IFF_UP is set and they are written back. errno
// is kept across close so the throw reports the ioctl's error.
void BringLoopbackUp() {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw SystemError("socket");
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
                    (request.ifr_flags |= IFF_UP, ::ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    const int savedErrno = errno;
    ::close(fd);
    errno = savedErrno;
    if (!up) throw SystemError("bringing up lo");
}

}  // namespace

// Returns null with the reason in whyNot on failure. The calling thread never changes namespace,
// since unshare runs on the helper thread.
std::unique_ptr<NetNamespace> NetNamespace::Make(std::string& whyNot) {
    int fd = -1;
    // The thread that makes the namespace ends at once; the descriptor keeps it alive.
    std::thread([&] {
        try {
            if (::unshare(CLONE_NEWNET) != 0) throw SystemError("unshare(CLONE_NEWNET)");
            // thread-self names the helper's new namespace rather than the main thread's.
            fd = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
            if (fd < 0) throw SystemError("opening /proc/thread-self/ns/net");
            BringLoopbackUp();
        } catch (const std::exception& e) {
            whyNot = e.what();
            if (fd >= 0) ::close(fd);
            fd = -1;
        }
    }).join();
    if (fd < 0) return nullptr;
    return std::unique_ptr<NetNamespace>(new NetNamespace(fd));
}

NetNamespace::~NetNamespace() { ::close(fd_); }

void NetNamespace::EnterThisThread() const {
    if (::setns(fd_, CLONE_NEWNET) != 0) throw SystemError("setns");
}

void NetNamespace::SetSysctl(const std::string& name, const std::string& value) const {
    Run([&] {
        // /proc/sys/net shows the namespace of the thread that opens it.
        std::ofstream file("/proc/sys/net/" + name);
        file << value << '\n';
        file.close();
        if (!file) throw std::runtime_error("cannot set net." + name + " in the test namespace");
    });
}

void DropRawSocketCapabilityOfThisThread() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) throw SystemError("capget");
    // Capabilities span two 32-bit words, and CAP_NET_RAW's number picks the word and the bit.
    // Clearing permitted too stops the thread from raising it again.
    const unsigned bit = 1U << (CAP_NET_RAW % 32);
    data[CAP_NET_RAW / 32].effective &= ~bit;
    data[CAP_NET_RAW / 32].permitted &= ~bit;
    data[CAP_NET_RAW / 32].inheritable &= ~bit;
    if (::syscall(SYS_capset, &header, data) != 0) throw SystemError("capset");
}

}  // namespace tolvane::test
