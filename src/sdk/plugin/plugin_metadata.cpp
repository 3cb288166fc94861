/*
 * Turns the plug-in's self-description into the JSON document the host reads. EncodeMetadata
 * serialises the tree that MetadataToJson builds, which in turn nests the objects made by the
 * helpers for versions, commands and flags. The key strings are the contract with the host, so
 * renaming a struct field must not change them.
 */
#include "sdk/plugin/plugin_metadata.h"

namespace tq::sdk::plugin {
namespace {

Json VersionToJson(const VersionType& v) {
  Json j = Json::object();
  j["Major"] = v.major;
  j["Minor"] = v.minor;
  j["Build"] = v.build;
  return j;
}

Json FlagToJson(const Flag& f) {
  Json j = Json::object();
  j["Name"] = f.name;
  j["Description"] = f.description;
  j["HasValue"] = f.has_value;
  return j;
}

Json CommandToJson(const Command& c) {
  Json j = Json::object();
  j["Namespace"] = c.namespace_name;
  j["Name"] = c.name;
  j["Alias"] = c.alias;
  j["Description"] = c.description;
  j["Usage"] = c.usage;
  // Created as an array up front, so a command without flags still yields [] under "Flags".
  Json flags = Json::array();
  for (const Flag& f : c.flags) flags.push_back(FlagToJson(f));
  j["Flags"] = std::move(flags);
  return j;
}

}  // namespace

Json MetadataToJson(const PluginMetadata& metadata) {
  Json j = Json::object();
  j["Name"] = metadata.name;
  j["Version"] = VersionToJson(metadata.version);
  j["MinCliVersion"] = VersionToJson(metadata.min_cli_version);
  // Starts as an array for the same reason as the flags: no namespaces must give [].
  Json namespaces = Json::array();
  for (const Namespace& n : metadata.namespaces) {
    Json nj = Json::object();
    nj["Name"] = n.name;
    nj["Description"] = n.description;
    namespaces.push_back(std::move(nj));
  }
  j["Namespaces"] = std::move(namespaces);
  Json commands = Json::array();
  for (const Command& c : metadata.commands) commands.push_back(CommandToJson(c));
  j["Commands"] = std::move(commands);
  return j;
}

std::string EncodeMetadata(const PluginMetadata& metadata) {
  return EncodeJSON(MetadataToJson(metadata));
}

}  // namespace tq::sdk::plugin
