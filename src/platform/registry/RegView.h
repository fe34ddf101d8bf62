#pragma once

namespace tolvane::platform {

// Which HKEY_LOCAL_MACHINE a program sees. In a 64-bit prefix a 32-bit program, such as the
// game, finds Software\... under Software\Wow6432Node\...; in a 32-bit prefix there is one view.
enum class RegView {
    Native,  // the prefix's own: its 64-bit view in a 64-bit prefix (Wine's own settings live here)
    Bits32,  // what a 32-bit Windows program reads and writes
};

}  // namespace tolvane::platform
