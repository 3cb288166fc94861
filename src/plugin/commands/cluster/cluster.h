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
bool IsOutdated(const model::Cluster& cluster);

void ClusterCreate(Invocation& in);
void ClusterRm(Invocation& in);
void ClusterUpdate(Invocation& in);
void ClusterConfig(Invocation& in);

/// The removal steps of cluster-rm after the argument check: the storage question, the
/// confirmation, the progress line and the request, whose error is returned.
MaybeError DeleteCluster(Invocation& in, const std::string& name);

/// The shell line that points kubectl at the configuration file `path`, for the operating
/// system `os` ("windows", "linux", ...): on Windows "SET KUBECONFIG=..." for the command
/// shell, or "export KUBECONFIG=..." with a POSIX-style path when `shell_set` (a POSIX
/// shell runs there); elsewhere "export KUBECONFIG=...". A path with a blank is quoted.
std::string KubeconfigLine(const std::string& path, const std::string& os, bool shell_set);

/// The operating system this program was built for, as `KubeconfigLine` names it.
std::string BuildOS();

}  // namespace tq::plugin::commands::cluster
