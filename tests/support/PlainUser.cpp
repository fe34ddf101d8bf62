#include "PlainUser.h"

#include <initializer_list>
#include <sys/syscall.h>
#include <unistd.h>

namespace tolvane::test {

PlainUser::PlainUser() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    if (::syscall(SYS_capget, &header, before_) != 0) return;
    __user_cap_data_struct without[2] = {before_[0], before_[1]};
    // Only the effective set: the permitted one keeps them, for the destructor to take back.
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        without[cap / 32].effective &= ~(1U << (cap % 32));
    dropped_ = ::syscall(SYS_capset, &header, without) == 0;
}

PlainUser::~PlainUser() {
    if (!dropped_) return;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    ::syscall(SYS_capset, &header, before_);
}

}  // namespace tolvane::test
