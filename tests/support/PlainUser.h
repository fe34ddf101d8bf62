#pragma once
// Root as an ordinary user meets the files: while the object lives, the calling thread lacks the
// capabilities that let root pass over permission bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH,
// CAP_FOWNER), so that a folder without the write bit refuses it a new file as it refuses any
// user; they come back when it goes. Another user has none of them, and nothing changes.
// Capabilities belong to each thread on Linux: only work done on this thread meets the bits.
#include <linux/capability.h>

namespace tolvane::test {

class PlainUser {
public:
    PlainUser();
    ~PlainUser();
    PlainUser(const PlainUser&) = delete;
    PlainUser& operator=(const PlainUser&) = delete;

private:
    __user_cap_data_struct before_[2]{};
    bool dropped_ = false;
};

}  // namespace tolvane::test
