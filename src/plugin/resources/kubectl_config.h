// Merging a stored cluster configuration into kubectl's own configuration file, as kubectl
// itself adds a context: under kubectl's lock, rewriting the file in one step, and leaving
// every other entry as it was.
#pragma once

#include <yaml-cpp/node/node.h>

#include <chrono>
#include <functional>
#include <string>

#include "sdk/error.h"

namespace tq::plugin::resources {

/// What decides which file kubectl writes a new context to.
struct KubectlEnvironment {
  bool windows = false;
  std::string kubeconfig;    ///< KUBECONFIG
  std::string home;          ///< HOME (elsewhere than on Windows: the account's home when unset)
  std::string home_drive;    ///< HOMEDRIVE
  std::string home_path;     ///< HOMEPATH
  std::string user_profile;  ///< USERPROFILE
};

/// The environment of this process.
KubectlEnvironment CurrentKubectlEnvironment();

/// The file kubectl writes a new context to. With KUBECONFIG naming one file (entries
/// separated by ":", on Windows ";"; empty ones left out), that file; with several, the
/// first that `exists`, else the last. Otherwise ".kube/config" in the home: HOME, or on
/// Windows the first of HOME, HOMEDRIVE+HOMEPATH and USERPROFILE that holds
/// ".kube\config", else the first of HOME, USERPROFILE and HOMEDRIVE+HOMEPATH that
/// `exists`, else the first of them that is set. An error when no home is known.
Expected<std::string> KubectlConfigFile(const KubectlEnvironment& env,
                                        const std::function<bool(const std::string&)>& exists);

/// The entries of a stored configuration, ready to be merged: its cluster, user and context,
/// all three named after the context, with relative certificate, key and token file paths
/// made absolute against the configuration's directory.
struct KubeEntries {
  std::string name;    ///< the context's name: its current context, else its only one
  YAML::Node cluster;  ///< the "cluster" mapping
  YAML::Node user;     ///< the "user" mapping
  YAML::Node context;  ///< the "context" mapping, naming the two above
};

/// Reads the stored configuration `text` of the file `path`, with the path rules of
/// Windows when `windows`.
Expected<KubeEntries> ReadKubeEntries(const std::string& text, const std::string& path,
                                      bool windows);

/// The kubectl configuration `text` of the file `file` with `entries` merged in: the
/// cluster, user and context of that name replaced (where they stand) or added, and the
/// current context set to it. Everything else stays, written the way kubectl writes the
/// file (mapping keys sorted, no comments). Text that is not a kubectl configuration
/// (not YAML, not a mapping, another kind or version, a list or entry of the wrong type)
/// is refused with "<file> is not a kubectl configuration file: <reason>". Empty text is
/// an empty configuration.
Expected<std::string> MergeKubeEntries(const std::string& text, const std::string& file,
                                       const KubeEntries& entries);

/// The longest kubectl waits for its lock.
inline constexpr std::chrono::milliseconds kKubectlLockWait = std::chrono::seconds(10);

/// Merges the stored configuration at `stored` into the kubectl configuration file `file`
/// and returns the context's name. Holds kubectl's lock (`file` + ".lock", created
/// exclusively and removed at the end) meanwhile, waiting up to `lock_wait` for it. A new
/// file is created 0600 and missing directories 0700; an existing file is replaced in one
/// step and keeps its mode. A failure leaves the file as it was.
Expected<std::string> MergeKubeConfig(const std::string& stored, const std::string& file,
                                      std::chrono::milliseconds lock_wait = kKubectlLockWait);

}  // namespace tq::plugin::resources
