// The read-only cluster commands: clusters, cluster-get and kube-versions.
#include <charconv>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::cluster {

namespace {

using sdk::terminal::AdvisoryColor;
using sdk::terminal::EntityNameColor;
using sdk::terminal::HeaderColor;

// Fetches clusters, a single cluster or the Kubernetes versions from the endpoint and shows them
// as JSON or as text tables. The three commands follow one path: a failed fetch ends the command,
// JSON output returns early, and only then is text laid out, so the two forms do not mix. The
// cluster commands share the outdated test and the update note, which is printed after the version
// it refers to.
const char* BoolText(bool value) {
  return value ? "true" : "false";
}

// The note under a listing or a cluster's details when a master update is due.
void SayUpdateNote(sdk::terminal::UI& ui, const std::string& target_version) {
  ui.Say("");
  // The leading star refers to the star that the callers append to an outdated version.
  ui.Say("* %s", {AdvisoryColor(i18n::T("Run cluster-update to update to version "
                                        "{{.TargetVersion}}. For update steps and Kubernetes "
                                        "version notes, see the docs: {{.ClusterReleaseNotesURL}}",
                                        {{"TargetVersion", target_version},
                                         {"ClusterReleaseNotesURL", ClusterUpdateLink()}}))});
  ui.Say("");
}

}  // namespace

std::string ClusterUpdateLink() {
  return std::string(resources::DocsHost) + "/docs/containers/tq_cluster.html#tq_cluster_update";
}

void Clusters(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  auto list = in.endpoint.GetAllClusters();
  if (!list) FailWithError(list.error(), ui);
  if (in.json) {
    WriteJSONList(list->records, model::kClusterViewFields, ui);
    return;
  }

  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"Name", "ID", "State", "Created", "Workers", "Datacenter", "Version"});
  if (in.silent) sdk::trace::Log({"Set header to blank"});

  std::string target_version;
  bool outdated = false;
  // Each row is asked for twice: the dates are worked out on the first ask and kept, from
  // one clock reading.
  const auto now = in.f.now();
  std::vector<std::string> created;
  created.reserve(list->records.size());
  std::string outdated_version;
  char count[16];
  table->PrintRows(list->records.size(), [&](size_t i, std::span<std::string_view> cells) {
    const model::ClusterView& cluster = list->records[i];
    std::string_view version = cluster.master_version;
    if (IsOutdated(cluster)) {
      outdated_version = Sprintf("%s*", {AdvisoryColor(cluster.master_version)});
      version = outdated_version;
      target_version = cluster.target_version;
      outdated = true;
    }
    if (i == created.size()) created.push_back(humanizeDate(cluster.created_date, now));
    const std::string_view workers(
        count, std::to_chars(count, count + sizeof count, cluster.worker_count).ptr - count);
    cells[0] = DisplayText(cluster.name);
    cells[1] = DisplayText(cluster.id);
    cells[2] = DisplayText(cluster.state);
    cells[3] = DisplayText(created[i]);
    cells[4] = DisplayText(workers);
    cells[5] = DisplayText(cluster.data_center);
    cells[6] = DisplayText(version);
  });
  if (outdated) SayUpdateNote(ui, target_version);
}

void ClusterGet(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  bool json = in.json;
  if (c.Args().empty()) FailWithError(i18n::T("cluster name or id is required"), ui);
  const std::string& name = c.Args()[0];
  bool show_resources = !json && in.Get(flag::kShowResources);

  if (!json) {
    if (show_resources) {
      ui.Say("Retrieving cluster %s and all it's resources...", {EntityNameColor(name)});
    } else {
      ui.Say("Retrieving cluster %s...", {EntityNameColor(name)});
    }
  }

  auto fetched = in.endpoint.GetCluster(name, show_resources);
  if (DoneWithJSON(in, fetched.takeError(), [&] { return model::ToJSON(*fetched); })) return;
  const model::Cluster& cluster = *fetched;

  const bool outdated = IsOutdated(cluster);
  const std::string version =
      ShownVersion(cluster.master_version, outdated ? cluster.target_version : "");

  ui.Ok();
  ui.Say("");
  SayDetails(ui, {
                     {"Name:", "\t\t\t", cluster.name},
                     {"ID:", "\t\t\t", cluster.id},
                     {"State:", "\t\t\t", cluster.state},
                     {"Created:", "\t\t", cluster.created_date},
                     {"Datacenter:", "\t\t", cluster.data_center},
                     {"Master URL:", "\t\t", cluster.server_url},
                     {"Ingress subdomain:", "\t", cluster.ingress_hostname},
                     {"Ingress secret:", "\t\t", cluster.ingress_secret_name},
                     {"Workers:", "\t\t", std::to_string(cluster.worker_count)},
                     {"Version:", "\t\t", version},
                 });

  if (outdated) SayUpdateNote(ui, cluster.target_version);

  if (!cluster.addons.empty()) {
    ui.Say("");
    ui.Say("%s", {HeaderColor("Addons")});
    std::unique_ptr<sdk::terminal::Table> table = ui.Table({"Name", "Enabled"});
    for (const model::Addon& addon : cluster.addons)
      table->Add({addon.name, BoolText(addon.enabled)});
    table->Print();
  }

  if (show_resources && !cluster.vlans.empty()) {
    ui.Say("");
    ui.Say("%s", {HeaderColor("VLANs")});
    std::unique_ptr<sdk::terminal::Table> table =
        ui.Table({"VLAN ID", "Subnet CIDR", "Public", "User-managed"});
    for (const model::VlanConfigField& vlan : cluster.vlans) {
      for (const model::SubnetConfigField& subnet : vlan.subnets) {
        table->Add({vlan.id, subnet.cidr, BoolText(subnet.is_public), BoolText(subnet.is_byoip)});
      }
    }
    table->Print();
  }
}

void KubeVersions(Invocation& in) {
  auto versions = in.endpoint.GetKubeVersions();
  if (DoneWithJSON(in, versions.takeError(), [&] { return model::ToJSON(*versions); })) return;

  std::unique_ptr<sdk::terminal::Table> table = ListingTable(in, {"Version"});
  for (const model::KubeVersion& version : *versions) {
    table->Add({model::ToString(version) + (version.is_default ? " (default)" : "")});
  }
  table->Print();
}

}  // namespace tq::plugin::commands::cluster
