// What the POSIX runner of host-CLI programs adds to `RunCliProgram`.
#pragma once

namespace tq::sdk::plugin {

/// Sets close-on-exec on every open descriptor from `from` up: how `RunCliProgram` keeps
/// them from a child where the C library cannot close them itself (before glibc 2.34).
void MarkDescriptorsCloseOnExec(int from);

}  // namespace tq::sdk::plugin
