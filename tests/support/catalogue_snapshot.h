// The command catalogue as the tests expect it, kept in one file: every command in
// definition order with its group, description, usage and flags
// (tests/plugin/models/expected/catalogue.json). The table's tests compare the table with
// it, and the metadata test builds the host's document from it.
#pragma once

#include <string>
#include <vector>

namespace tq::test {

struct SnapshotFlag {
  std::string name;
  std::string kind;  ///< "switch", "text" or "integer"
  std::string description;
};

struct SnapshotCommand {
  std::string name;
  std::string group;
  std::string description;
  std::string usage;
  std::vector<SnapshotFlag> flags;
};

/// The snapshot, read from the source tree ("TQ_SOURCE_DIR"); the test fails when it
/// cannot be read.
const std::vector<SnapshotCommand>& CatalogueSnapshot();

/// The snapshot's commands in the host's order: by name, in byte order.
std::vector<SnapshotCommand> SnapshotByName();

/// The metadata document the plug-in sends for the snapshot with the build number `build`,
/// as compact JSON with the plug-in's escapes.
std::string SnapshotMetadata(int build);

}  // namespace tq::test
