// The Cluster command handler: cluster listing, details and Kubernetes versions, and the
// other cluster and log forwarding commands.
#pragma once

#include <string>

#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/cli/app.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// Serves `clusters`, `cluster-get`, `kube-versions`, `cluster-create`, `cluster-rm`,
/// `cluster-update`, `cluster-config`, the four cluster subnet commands and the four
/// logging configuration commands. Holds only the UI and the context.
class Cluster {
 public:
  Cluster(sdk::terminal::UI& ui, sdk::plugin::PluginContext& context)
      : ui_(ui), context_(context) {}

  /// Checks the login, learns whether the account is dedicated, builds the service client,
  /// reads `--json` and `-s` and runs the command named in `c`. A name it does not serve
  /// does nothing. Failures end the command through the failure helpers.
  void Run(sdk::cli::Context& c);

 private:
  void clusters(resources::OstrelEndpoint& endpoint, bool json, bool silent);
  void clusterGet(resources::OstrelEndpoint& endpoint, sdk::cli::Context& c, bool json);
  void kubeVersions(resources::OstrelEndpoint& endpoint, bool json, bool silent);

  sdk::terminal::UI& ui_;
  sdk::plugin::PluginContext& context_;
};

/// The documentation page on updating a cluster: the documentation host setting followed
/// by the page's path.
std::string ClusterUpdateLink();

/// Whether `cluster` runs an older version than its update target: its master version does
/// not contain the target version (an empty target never makes a cluster outdated).
bool IsOutdated(const model::Cluster& cluster);

}  // namespace tq::plugin::commands
