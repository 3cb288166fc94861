// Texts the commands print that several tests compare, in English.
#pragma once

namespace tq::test {

/// What cluster-create says when no machine type makes it a lite cluster.
inline constexpr char kLiteClusterNote[] =
    "The machine-type flag was not specified. So a lite cluster with default parameters will be "
    "created. To customize the parameters, create a standard cluster and include all required "
    "flags.\n";

/// What a wait (`--wait`) says when the user interrupts it.
inline constexpr char kStoppedWaiting[] =
    "Stopped waiting. The change goes on; check it with cluster-get or workers.\n";

}  // namespace tq::test
