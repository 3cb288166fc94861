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

}  // namespace tq::plugin::commands::cluster
