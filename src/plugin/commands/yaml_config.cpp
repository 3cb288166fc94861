#include "plugin/commands/yaml_config.h"

#include <yaml-cpp/yaml.h>

#include <charconv>

#include "plugin/commands/failure.h"
#include "plugin/commands/yaml_limits.h"
#include "sdk/configuration/file_util.h"
#include "sdk/encoding/json.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {
namespace {

// yaml-cpp counts lines from 0; people count from 1.
std::string Where(const YAML::Mark& mark) {
  // Some yaml-cpp errors carry no position; they get the prefix without a line.
  if (mark.is_null()) return "yaml: ";
  return Sprintf("yaml: line %d: ", {mark.line + 1});
}

MaybeError Text(const YAML::Node& map, const char* key, std::string* out) {
  YAML::Node node = map[key];
  if (!node || node.IsNull()) return std::nullopt;
  // What the service is sent must be UTF-8; the reader passes any byte through.
  if (node.IsScalar() && !IsValidUTF8(node.Scalar())) {
    return MakeError(Where(node.Mark()) + Sprintf("the value of %q is not valid UTF-8", {key}));
  }
  if (!node.IsScalar()) {
    return MakeError(Where(node.Mark()) +
                     Sprintf("cannot read a list or mapping as text for %q", {key}));
  }
  *out = node.Scalar();
  return std::nullopt;
}

// Accepts decimal text that is used up to its last character and fits an int: "+3" gives 3, while
// "3x", "0x10" and "99999999999" are errors.
MaybeError Integer(const YAML::Node& map, const char* key, int* out) {
  YAML::Node node = map[key];
  if (!node || node.IsNull()) return std::nullopt;
  // A list or mapping is read as empty text, so it takes the same error path as a bad number.
  const std::string text = node.IsScalar() ? node.Scalar() : "";
  int value = 0;
  const char* begin = text.data();
  // std::from_chars does not take a leading plus sign, so it is stepped over.
  if (!text.empty() && text[0] == '+') ++begin;
  auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
  if (!node.IsScalar() || text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    return MakeError(Where(node.Mark()) +
                     Sprintf("cannot read %q as an integer for %q", {text, key}));
  }
  *out = value;
  return std::nullopt;
}

// Matches the listed spellings exactly; "y", "1" or "tRUE" is an error, not false.
MaybeError Boolean(const YAML::Node& map, const char* key, bool* out) {
  YAML::Node node = map[key];
  if (!node || node.IsNull()) return std::nullopt;
  const std::string text = node.IsScalar() ? node.Scalar() : "";
  static const char* const kTrue[] = {"true", "True", "TRUE", "yes", "Yes",
                                      "YES",  "on",   "On",   "ON"};
  static const char* const kFalse[] = {"false", "False", "FALSE", "no", "No",
                                       "NO",    "off",   "Off",   "OFF"};
  for (const char* t : kTrue)
    if (text == t) return (*out = true), std::nullopt;
  for (const char* f : kFalse)
    if (text == f) return (*out = false), std::nullopt;
  return MakeError(Where(node.Mark()) + Sprintf("cannot read %q as a Boolean for %q", {text, key}));
}

MaybeError DecodeYamlConfig(const std::string& text, YamlConfig* out) {
  YAML::Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    return MakeError(Where(e.mark) + e.msg);
  }
  if (!root || root.IsNull()) return std::nullopt;
  if (!root.IsMap()) return MakeError(Where(root.Mark()) + "the file is not a YAML mapping");
  try {
    for (auto [key, field] : {std::pair{"name", &out->name},
                              {"cluster", &out->cluster},
                              {"location", &out->data_center},
                              {"machine-type", &out->machine_type},
                              {"private-vlan", &out->private_vlan},
                              {"public-vlan", &out->public_vlan},
                              {"hardware", &out->isolation},
                              {"kube-version", &out->kube_version}}) {
      if (MaybeError err = Text(root, key, field)) return err;
    }
    if (MaybeError err = Boolean(root, "no-subnet", &out->no_subnet)) return err;
    if (MaybeError err = Integer(root, "workerNum", &out->worker_num)) return err;
  } catch (const YAML::Exception& e) {
    return MakeError(Where(e.mark) + e.msg);
  }
  return std::nullopt;
}

}  // namespace

MaybeError ParseYamlConfig(const std::string& text, YamlConfig* out, std::string_view what) {
  *out = YamlConfig{};
  if (MaybeError err = CheckYamlLimits(text, what.empty() ? "the text" : what)) return err;
  MaybeError err = DecodeYamlConfig(text, out);
  // A line number alone does not say which file the user has to look at.
  if (err && !what.empty()) return MakeError(std::string(what) + ": " + err->message);
  return err;
}

MaybeError ReadYamlConfig(const std::string& path, YamlConfig* out, bool* read_error) {
  *read_error = false;
  std::string text;
  if (MaybeError err = sdk::configuration::ReadRegularFile(path, kMaxYamlFileBytes, &text)) {
    *read_error = true;
    return err;
  }
  return ParseYamlConfig(text, out, sdk::configuration::ShownPath(path));
}

YamlConfig ReadFileFlag(const std::string& path, sdk::terminal::UI& ui) {
  YamlConfig file;
  if (path.empty()) return file;
  sdk::trace::Logf("Filename specified: %s", {path});
  bool read_error = false;
  if (MaybeError err = ReadYamlConfig(path, &file, &read_error)) {
    // The two steps differ only in the trace; the user gets the same kind of failure.
    if (read_error) {
      sdk::trace::Logf("yamlFile.Get err   #%v ", {err->message});
    } else {
      sdk::trace::Logf("Unmarshal: %v", {err->message});
    }
    FailWithError(*err, ui);
  }
  return file;
}

}  // namespace tq::plugin::commands
