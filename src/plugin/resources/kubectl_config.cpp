#include "plugin/resources/kubectl_config.h"

#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <thread>
#include <vector>

#include "plugin/commands/yaml_limits.h"
#include "plugin/resources/kube_config_fs.h"
#include "sdk/configuration/atomic_file.h"
#include "sdk/configuration/config_helpers/config_helpers.h"
#include "sdk/configuration/file_util.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/strings.h"

namespace tq::plugin::resources {
namespace {

// A kubectl configuration of some thousand contexts is a few megabytes.
constexpr size_t kMaxKubectlFileBytes = 16 * 1024 * 1024;
// Certificate bundles are written in one scalar, so a value may take much more text than in
// `--file`; an unclosed flow collection of that size still fits in memory.
constexpr commands::YamlLimits kKubectlYamlLimits{64, 200000, 1024 * 1024};

// The three lists of named entries, with the key of each entry's own mapping.
struct NamedList {
  const char* list;
  const char* field;
};
constexpr NamedList kNamedLists[] = {
    {"clusters", "cluster"}, {"contexts", "context"}, {"users", "user"}};

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::string EnvValue(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

bool IsSeparator(char c, bool windows) {
  return c == '/' || (windows && c == '\\');
}

std::string JoinHome(const std::string& home, bool windows) {
  const char* rest = windows ? ".kube\\config" : ".kube/config";
  if (!home.empty() && IsSeparator(home.back(), windows)) return home + rest;
  return home + (windows ? "\\" : "/") + rest;
}

bool IsAbsolute(const std::string& path, bool windows) {
  if (!windows) return !path.empty() && path[0] == '/';
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' &&
      IsSeparator(path[2], true)) {
    return true;
  }
  return path.size() >= 2 && IsSeparator(path[0], true) && IsSeparator(path[1], true);
}

std::string DirectoryOf(const std::string& path, bool windows) {
  size_t at = path.find_last_of(windows ? "/\\" : "/");
  if (at == std::string::npos) return ".";
  return at == 0 ? path.substr(0, 1) : path.substr(0, at);
}

std::string Absolute(const std::string& path, const std::string& directory, bool windows) {
  if (path.empty() || IsAbsolute(path, windows)) return path;
  std::string joined = directory + (windows ? "\\" : "/") + path;
  if (windows) std::replace(joined.begin(), joined.end(), '/', '\\');
  return joined;
}

std::string Where(const YAML::Mark& mark) {
  return mark.is_null() ? "" : Sprintf("line %d: ", {mark.line + 1});
}

Error NotKubectlFile(const std::string& file, const std::string& reason) {
  return MakeError(Sprintf("%s is not a kubectl configuration file: %s", {file, reason}));
}

// The value of `key` in the mapping `map`, or an undefined node; never adds the key.
YAML::Node Member(const YAML::Node& map, const char* key) {
  for (const auto& entry : map) {
    if (entry.first.IsScalar() && entry.first.Scalar() == key) return entry.second;
  }
  return YAML::Node(YAML::NodeType::Undefined);
}

bool IsAbsent(const YAML::Node& node) {
  return !node.IsDefined() || node.IsNull();
}

std::string NameOf(const YAML::Node& entry) {
  YAML::Node name = Member(entry, "name");
  return name.IsDefined() && name.IsScalar() ? name.Scalar() : "";
}

// Why `root`, a configuration's top-level mapping, is not one kubectl reads, or "".
std::string Unusable(const YAML::Node& root) {
  YAML::Node kind = Member(root, "kind");
  if (!IsAbsent(kind) && (!kind.IsScalar() || kind.Scalar() != "Config")) {
    return Where(kind.Mark()) +
           Sprintf("its kind is %q, not \"Config\"", {kind.IsScalar() ? kind.Scalar() : "?"});
  }
  YAML::Node version = Member(root, "apiVersion");
  if (!IsAbsent(version) && (!version.IsScalar() || version.Scalar() != "v1")) {
    return Where(version.Mark()) + Sprintf("its apiVersion is %q, not \"v1\"",
                                           {version.IsScalar() ? version.Scalar() : "?"});
  }
  for (const NamedList& named : kNamedLists) {
    YAML::Node list = Member(root, named.list);
    if (IsAbsent(list)) continue;
    if (!list.IsSequence()) return Where(list.Mark()) + Sprintf("%s is not a list", {named.list});
    for (const YAML::Node& entry : list) {
      if (!entry.IsMap()) {
        return Where(entry.Mark()) + Sprintf("an entry of %s is not a mapping", {named.list});
      }
      YAML::Node name = Member(entry, "name");
      if (!IsAbsent(name) && !name.IsScalar()) {
        return Where(name.Mark()) +
               Sprintf("an entry of %s has a name that is not text", {named.list});
      }
      YAML::Node body = Member(entry, named.field);
      if (!IsAbsent(body) && !body.IsMap()) {
        return Where(body.Mark()) + Sprintf("the %s of %q in %s is not a mapping",
                                            {named.field, NameOf(entry), named.list});
      }
    }
  }
  YAML::Node extensions = Member(root, "extensions");
  if (!IsAbsent(extensions) && !extensions.IsSequence()) {
    return Where(extensions.Mark()) + "extensions is not a list";
  }
  YAML::Node current = Member(root, "current-context");
  if (!IsAbsent(current) && !current.IsScalar()) {
    return Where(current.Mark()) + "current-context is not text";
  }
  YAML::Node preferences = Member(root, "preferences");
  if (!IsAbsent(preferences) && !preferences.IsMap()) {
    return Where(preferences.Mark()) + "preferences is not a mapping";
  }
  return "";
}

// Reads `text` as a configuration's top-level mapping (null when empty) or says why not.
std::string ReadRoot(const std::string& text, const std::string& file, YAML::Node* root,
                     MaybeError* limit) {
  if ((*limit = commands::CheckYamlLimits(text, file, kKubectlYamlLimits))) return "";
  try {
    *root = YAML::Load(text);
  } catch (const YAML::Exception& e) {
    return Where(e.mark) + e.msg;
  }
  if (!root->IsDefined() || root->IsNull()) {
    *root = YAML::Node(YAML::NodeType::Map);
    return "";
  }
  if (!root->IsMap()) return Where(root->Mark()) + "the file is not a YAML mapping";
  return Unusable(*root);
}

// A text that a YAML reader would take for something else (a number, a Boolean, null, a
// date, a merge key) when written without quotes. A few more are quoted than need it.
bool ReadsAsOtherThanText(const std::string& text) {
  if (text.empty()) return true;
  const std::string lower = sdk::ToLower(text);
  for (const char* word :
       {"y", "yes", "n", "no", "true", "false", "on", "off", "null", "~", "<<", "="}) {
    if (lower == word) return true;
  }
  const char first = text[0];
  if (std::isdigit(static_cast<unsigned char>(first))) return true;
  if ((first == '+' || first == '-' || first == '.') && text.size() > 1) {
    const char second = text[1];
    return std::isdigit(static_cast<unsigned char>(second)) || second == '.' || lower[1] == 'i' ||
           lower[1] == 'n';
  }
  return false;
}

void EmitNode(YAML::Emitter& out, const YAML::Node& node);

void EmitScalar(YAML::Emitter& out, const YAML::Node& node) {
  const std::string& tag = node.Tag();
  const std::string& text = node.Scalar();
  if (tag == "?") {
    // Written without quotes where it was read: the reader resolves it as it did before.
    out << text;
  } else if (tag.empty() || tag == "!" || tag == "tag:yaml.org,2002:str") {
    if (ReadsAsOtherThanText(text)) out << YAML::DoubleQuoted;
    out << text;
  } else {
    out << YAML::VerbatimTag(tag) << text;
  }
}

// Mapping keys in sorted order, as kubectl writes them. The entries are sorted by index:
// assigning a YAML::Node writes through to what it refers to.
void EmitMap(YAML::Emitter& out, const YAML::Node& node) {
  std::vector<std::pair<YAML::Node, YAML::Node>> entries;
  for (const auto& entry : node) entries.emplace_back(entry.first, entry.second);
  std::vector<size_t> order(entries.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&entries](size_t a, size_t b) {
    const YAML::Node& x = entries[a].first;
    const YAML::Node& y = entries[b].first;
    if (!x.IsScalar() || !y.IsScalar()) return x.IsScalar() && !y.IsScalar();
    return x.Scalar() < y.Scalar();
  });
  // An empty block mapping would be written on a line of its own.
  if (entries.empty()) out << YAML::Flow;
  out << YAML::BeginMap;
  for (size_t i : order) {
    out << YAML::Key;
    EmitNode(out, entries[i].first);
    out << YAML::Value;
    EmitNode(out, entries[i].second);
  }
  out << YAML::EndMap;
}

void EmitNode(YAML::Emitter& out, const YAML::Node& node) {
  switch (node.Type()) {
    case YAML::NodeType::Scalar:
      EmitScalar(out, node);
      break;
    case YAML::NodeType::Sequence:
      if (node.size() == 0) out << YAML::Flow;
      out << YAML::BeginSeq;
      for (const YAML::Node& item : node) EmitNode(out, item);
      out << YAML::EndSeq;
      break;
    case YAML::NodeType::Map:
      EmitMap(out, node);
      break;
    default:
      out << YAML::Null;
      break;
  }
}

// Sets `key` of `map` to the text `value`, as a new node: assigning text to an existing one
// would keep how that one was written (plain or quoted).
void SetText(YAML::Node map, const char* key, const std::string& value) {
  map[key] = YAML::Node(value);
}

// `list` with the entry named `name` replaced by one holding `body` under `field`, or that
// entry added at the end; later entries of the same name are dropped, as kubectl refuses
// duplicates.
YAML::Node WithEntry(const YAML::Node& list, const std::string& name, const char* field,
                     const YAML::Node& body) {
  YAML::Node entry(YAML::NodeType::Map);
  SetText(entry, "name", name);
  entry[field] = body;
  YAML::Node out(YAML::NodeType::Sequence);
  bool placed = false;
  if (list.IsSequence()) {
    for (const YAML::Node& item : list) {
      if (NameOf(item) != name) {
        out.push_back(item);
      } else if (!placed) {
        out.push_back(entry);
        placed = true;
      }
    }
  }
  if (!placed) out.push_back(entry);
  return out;
}

// The entry named `name` in the list `list` of `root`, or an undefined node.
YAML::Node FindEntry(const YAML::Node& root, const char* list, const std::string& name) {
  YAML::Node entries = Member(root, list);
  if (entries.IsSequence()) {
    for (const YAML::Node& entry : entries) {
      if (entry.IsMap() && NameOf(entry) == name) return entry;
    }
  }
  return YAML::Node(YAML::NodeType::Undefined);
}

// A copy of `entry`'s mapping under `field` (empty when there is none) whose path fields
// are absolute.
YAML::Node Resolved(const YAML::Node& entry, const char* field,
                    std::initializer_list<const char*> paths, const std::string& directory,
                    bool windows) {
  YAML::Node body = Member(entry, field);
  YAML::Node copy = body.IsMap() ? YAML::Clone(body) : YAML::Node(YAML::NodeType::Map);
  for (const char* path : paths) {
    YAML::Node value = Member(copy, path);
    if (value.IsDefined() && value.IsScalar()) {
      SetText(copy, path, Absolute(value.Scalar(), directory, windows));
    }
  }
  return copy;
}

// Removes the lock file when the merge ends, whatever the outcome.
struct LockFile {
  std::string path;
  ~LockFile() {
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::remove(sdk::configuration::Utf8Path(path), ec);
  }
};

MaybeError TakeLock(const std::string& lock, std::chrono::milliseconds wait, LockFile* held) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (true) {
    int err = CreateExclusiveFile(lock);
    if (err == 0) {
      held->path = lock;
      return std::nullopt;
    }
    if (err != EEXIST) return FileSystemError("open", lock, err);
    if (std::chrono::steady_clock::now() >= deadline) {
      return MakeError(Sprintf(
          "The kubectl configuration file is locked: %s was not released within %d seconds. "
          "If no kubectl is running, remove it.",
          {lock,
           static_cast<int64_t>(std::chrono::duration_cast<std::chrono::seconds>(wait).count())}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

KubectlEnvironment CurrentKubectlEnvironment() {
  KubectlEnvironment env;
  env.windows = kWindows;
  env.kubeconfig = EnvValue("KUBECONFIG");
  env.home = EnvValue("HOME");
  env.home_drive = EnvValue("HOMEDRIVE");
  env.home_path = EnvValue("HOMEPATH");
  env.user_profile = EnvValue("USERPROFILE");
  if (!env.windows && env.home.empty())
    env.home = sdk::configuration::config_helpers::AccountHomeDir();
  return env;
}

Expected<std::string> KubectlConfigFile(const KubectlEnvironment& env,
                                        const std::function<bool(const std::string&)>& exists) {
  std::vector<std::string> files;
  const char separator = env.windows ? ';' : ':';
  size_t start = 0;
  while (start <= env.kubeconfig.size()) {
    size_t end = env.kubeconfig.find(separator, start);
    if (end == std::string::npos) end = env.kubeconfig.size();
    std::string file = env.kubeconfig.substr(start, end - start);
    if (!file.empty() && std::find(files.begin(), files.end(), file) == files.end()) {
      files.push_back(file);
    }
    start = end + 1;
  }
  if (files.size() == 1) return files.front();
  for (const std::string& file : files) {
    if (exists(file)) return file;
  }
  if (!files.empty()) return files.back();

  if (!env.windows) {
    if (env.home.empty()) {
      return MakeError(
          "No home directory is known for the kubectl configuration file: set HOME "
          "or KUBECONFIG.");
    }
    return JoinHome(env.home, false);
  }
  const std::string drive_path =
      env.home_drive.empty() || env.home_path.empty() ? "" : env.home_drive + env.home_path;
  for (const std::string& home : {env.home, drive_path, env.user_profile}) {
    if (!home.empty() && exists(JoinHome(home, true))) return JoinHome(home, true);
  }
  std::string first_set;
  for (const std::string& home : {env.home, env.user_profile, drive_path}) {
    if (home.empty()) continue;
    if (exists(home)) return JoinHome(home, true);
    if (first_set.empty()) first_set = home;
  }
  if (first_set.empty()) {
    return MakeError(
        "No home directory is known for the kubectl configuration file: set "
        "USERPROFILE or KUBECONFIG.");
  }
  return JoinHome(first_set, true);
}

Expected<KubeEntries> ReadKubeEntries(const std::string& text, const std::string& path,
                                      bool windows) {
  YAML::Node root;
  MaybeError limit;
  std::string reason = ReadRoot(text, path, &root, &limit);
  if (limit) return *limit;
  auto refuse = [&](const std::string& why) {
    return MakeError(Sprintf("The configuration %s cannot be merged: %s", {path, why}));
  };
  if (!reason.empty()) return refuse(reason);

  KubeEntries entries;
  YAML::Node current = Member(root, "current-context");
  YAML::Node contexts = Member(root, "contexts");
  if (!IsAbsent(current) && !current.Scalar().empty()) {
    entries.name = current.Scalar();
  } else if (contexts.IsSequence() && contexts.size() == 1) {
    entries.name = NameOf(contexts[0]);
  }
  if (entries.name.empty()) return refuse("it names no current context and has not one context");
  YAML::Node context = FindEntry(root, "contexts", entries.name);
  if (!context.IsDefined()) return refuse(Sprintf("it has no context %q", {entries.name}));
  YAML::Node body = Member(context, "context");
  YAML::Node cluster_name = body.IsMap() ? Member(body, "cluster") : YAML::Node();
  YAML::Node user_name = body.IsMap() ? Member(body, "user") : YAML::Node();
  if (!cluster_name.IsDefined() || !cluster_name.IsScalar() || !user_name.IsDefined() ||
      !user_name.IsScalar()) {
    return refuse(Sprintf("its context %q names no cluster or no user", {entries.name}));
  }
  YAML::Node cluster = FindEntry(root, "clusters", cluster_name.Scalar());
  YAML::Node user = FindEntry(root, "users", user_name.Scalar());
  if (!cluster.IsDefined()) return refuse(Sprintf("it has no cluster %q", {cluster_name.Scalar()}));
  if (!user.IsDefined()) return refuse(Sprintf("it has no user %q", {user_name.Scalar()}));

  const std::string directory = DirectoryOf(path, windows);
  // The fields kubectl reads as paths relative to the file that holds them.
  entries.cluster = Resolved(cluster, "cluster", {"certificate-authority"}, directory, windows);
  entries.user =
      Resolved(user, "user", {"client-certificate", "client-key", "tokenFile"}, directory, windows);
  entries.context = YAML::Clone(body);
  SetText(entries.context, "cluster", entries.name);
  SetText(entries.context, "user", entries.name);
  return entries;
}

Expected<std::string> MergeKubeEntries(const std::string& text, const std::string& file,
                                       const KubeEntries& entries) {
  YAML::Node root;
  MaybeError limit;
  std::string reason = ReadRoot(text, file, &root, &limit);
  if (limit) return *limit;
  if (!reason.empty()) return NotKubectlFile(file, reason);

  YAML::Node merged(YAML::NodeType::Map);
  for (const auto& entry : root) merged[entry.first] = entry.second;
  merged["clusters"] =
      WithEntry(Member(root, "clusters"), entries.name, "cluster", entries.cluster);
  merged["contexts"] =
      WithEntry(Member(root, "contexts"), entries.name, "context", entries.context);
  merged["users"] = WithEntry(Member(root, "users"), entries.name, "user", entries.user);
  SetText(merged, "current-context", entries.name);
  SetText(merged, "apiVersion", "v1");
  SetText(merged, "kind", "Config");
  if (IsAbsent(Member(root, "preferences")))
    merged["preferences"] = YAML::Node(YAML::NodeType::Map);

  YAML::Emitter out;
  out.SetIndent(2);
  EmitNode(out, merged);
  if (!out.good())
    return MakeError(Sprintf("%s could not be written: %s", {file, out.GetLastError()}));
  return std::string(out.c_str()) + "\n";
}

Expected<std::string> MergeKubeConfig(const std::string& stored, const std::string& file,
                                      std::chrono::milliseconds lock_wait) {
  const bool windows = kWindows;
  std::string stored_text;
  if (MaybeError err =
          sdk::configuration::ReadRegularFile(stored, kMaxKubectlFileBytes, &stored_text)) {
    return *err;
  }
  auto entries = ReadKubeEntries(stored_text, stored, windows);
  if (!entries) return entries.error();

  const std::string directory = DirectoryOf(file, windows);
  if (!PathExists(directory)) {
    std::string failed;
    if (int err = sdk::configuration::CreateDirectories(directory, 0700, &failed)) {
      return FileSystemError("mkdir", failed, err);
    }
  }
  LockFile lock;
  if (MaybeError err = TakeLock(file + ".lock", lock_wait, &lock)) return *err;
  std::string text;
  if (PathExists(file)) {
    if (MaybeError err = sdk::configuration::ReadRegularFile(file, kMaxKubectlFileBytes, &text)) {
      return *err;
    }
  }
  auto merged = MergeKubeEntries(text, file, *entries);
  if (!merged) return merged.error();
  if (MaybeError err = sdk::configuration::WriteFileAtomic(file, *merged, 0600)) return *err;
  return entries->name;
}

}  // namespace tq::plugin::resources
