/*
 * Routes cluster commands by name after the login check, and offers helpers for the update link
 * and for spotting outdated clusters.
 */
#include "plugin/commands/cluster.h"

#include "plugin/commands/helpers.h"
#include "plugin/resources/settings.h"

namespace tq::plugin::commands {

void Cluster::Run(sdk::cli::Context& c) {
  AssertConfigured(context_, ui_);
  isDedicated(context_, ui_);
  resources::OstrelEndpoint endpoint = resources::GetOstrelEndpoint(context_, "", "");
  bool json = GetFlag("json", c);
  bool silent = GetFlag("s", c);

  const std::string& name = c.command().name;
  if (name == "clusters") {
    clusters(endpoint, json, silent);
  } else if (name == "cluster-get") {
    clusterGet(endpoint, c, json);
  } else if (name == "kube-versions") {
    kubeVersions(endpoint, json, silent);
  }
}

std::string ClusterUpdateLink() {
  return std::string(resources::DocsHost) + "/docs/containers/tq_cluster.html#tq_cluster_update";
}

// A substring test: master "1.10.3_1500" contains target "1.10.3", so it is current. An empty
// target is found in every string and so never counts as outdated.
bool IsOutdated(const model::Cluster& cluster) {
  return cluster.master_version.find(cluster.target_version) == std::string::npos;
}

}  // namespace tq::plugin::commands
