#pragma once

namespace tq::plugin {

/// The process entry: answers "SendMetadata" or runs one command line; returns the
/// exit status.
int Main(int argc, char** argv);

}  // namespace tq::plugin
