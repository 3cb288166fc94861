// The commands of the Cluster handler.
#pragma once

#include <string>

#include "model/cluster.h"
#include "plugin/commands/registry.h"

namespace tq::plugin::commands::cluster {

void Clusters(Invocation& in);
void ClusterGet(Invocation& in);
void KubeVersions(Invocation& in);

void ClusterSubnetCreate(Invocation& in);
void ClusterSubnetAdd(Invocation& in);
void ClusterUserSubnetAdd(Invocation& in);
void ClusterUserSubnetRm(Invocation& in);

void LoggingConfigGet(Invocation& in);
void LoggingConfigCreate(Invocation& in);
void LoggingConfigUpdate(Invocation& in);
void LoggingConfigRm(Invocation& in);

/// The documentation page on updating a cluster: the documentation host setting followed
/// by the page's path.
std::string ClusterUpdateLink();

/// Whether `cluster` runs an older version than its update target: its master version does
/// not contain the target version (an empty target never makes a cluster outdated).
template <typename Text, typename Unsent>
bool IsOutdated(const model::BasicCluster<Text, Unsent>& cluster) {
  return std::string_view(cluster.master_version).find(cluster.target_version) ==
         std::string_view::npos;
}

void ClusterCreate(Invocation& in);
void ClusterRm(Invocation& in);
void ClusterUpdate(Invocation& in);
void ClusterConfig(Invocation& in);

/// The removal steps of cluster-rm after the argument check: the storage question, the
/// confirmation, the progress line and the request, whose error is returned.
MaybeError DeleteCluster(Invocation& in, const std::string& name);

/// The shell line that points kubectl at the configuration file `path`, for the operating
/// system `os` ("windows", "linux", ...), safe for the shell to evaluate: on Windows "SET
/// KUBECONFIG=..." for the command shell, or "export KUBECONFIG=..." with a POSIX-style
/// path when `shell_set` (a POSIX shell runs there); elsewhere "export KUBECONFIG=...".
/// POSIX form: a path of letters, digits and "/._-+,:@%=" as it is, in double quotes when
/// it also holds a blank; any other character puts the whole path in single quotes, each
/// "'" written "'\''". Command shell form: a path with "&|<>^()" becomes `SET
/// "KUBECONFIG=path"`, in which they are literal; otherwise the path as it is, in double
/// quotes when it holds a blank. Refused, with an error naming the path: control
/// characters (a line must stay one line) and, for the command shell, "%", "!" and '"',
/// which it would expand or end the quotes with.
Expected<std::string> KubeconfigLine(const std::string& path, const std::string& os,
                                     bool shell_set);

/// The operating system this program was built for, as `KubeconfigLine` names it.
std::string BuildOS();

}  // namespace tq::plugin::commands::cluster
