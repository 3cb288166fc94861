#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/encoding/json.h"

namespace tq::sdk::plugin {

/// A version number as the host compares them.
struct VersionType {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

/// A command namespace the plug-in adds to the host.
struct Namespace {
  std::string name;
  std::string description;
};

/// A flag of a command as the host sees it.
struct Flag {
  std::string name;
  std::string description;
  bool has_value = false;
};

/// A command as the host sees it.
struct Command {
  std::string namespace_name;  ///< "Namespace" in the document
  std::string name;
  std::string alias;
  std::string description;
  std::string usage;
  std::vector<Flag> flags;
};

/// The plug-in's self-description, sent to the host on "SendMetadata".
struct PluginMetadata {
  std::string name;
  VersionType version;
  VersionType min_cli_version;
  std::vector<Namespace> namespaces;
  std::vector<Command> commands;
};

/// The JSON form of the metadata: every field under its capitalised name ("Name",
/// "Version", "MinCliVersion", ...) in declaration order, nothing left out (empty lists
/// are `[]`, empty texts "").
Json MetadataToJson(const PluginMetadata& metadata);

/// The metadata document exactly as the host receives it: compact JSON with no line
/// end after it.
std::string EncodeMetadata(const PluginMetadata& metadata);

}  // namespace tq::sdk::plugin
