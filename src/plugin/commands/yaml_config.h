// The YAML file that `--file` names for cluster-create and worker-add.
#pragma once

#include <string>
#include <string_view>

#include "sdk/error.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Every key is optional; other keys are ignored.
struct YamlConfig {
  std::string name;          // "name"
  std::string cluster;       // "cluster"
  std::string data_center;   // "location"
  bool no_subnet = false;    // "no-subnet"
  std::string machine_type;  // "machine-type"
  std::string private_vlan;  // "private-vlan"
  std::string public_vlan;   // "public-vlan"
  std::string isolation;     // "hardware"
  int worker_num = 0;        // "workerNum"
  std::string kube_version;  // "kube-version"
};

/// Reads `text` as a YAML mapping. An empty document gives the empty record. Errors name
/// the line and the key: "yaml: line 3: cannot read \"many\" as an integer for \"workerNum\"",
/// with `what` and ": " in front when it is not empty; text past the bounds of
/// yaml_limits.h is refused naming `what` (else "the text") before a tree is built.
MaybeError ParseYamlConfig(const std::string& text, YamlConfig* out, std::string_view what = "");

/// Reads the file at `path` ("open PATH: reason" when it cannot be read; anything but a
/// regular file of at most `kMaxYamlFileBytes` is refused unread) and parses it.
/// `read_error` tells the caller which of the two steps failed.
MaybeError ReadYamlConfig(const std::string& path, YamlConfig* out, bool* read_error);

/// The `--file` of cluster-create and worker-add: the empty record for an empty `path`;
/// otherwise the file, with the read or parse error traced and ended through
/// `FailWithError`.
YamlConfig ReadFileFlag(const std::string& path, sdk::terminal::UI& ui);

}  // namespace tq::plugin::commands
