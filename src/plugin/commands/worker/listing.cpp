// The read-only worker commands: workers and worker-get.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "plugin/commands/helpers.h"
#include "plugin/commands/worker/worker.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/settings.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"

namespace tq::plugin::commands::worker {

namespace {

using sdk::terminal::AdvisoryColor;
using sdk::terminal::EntityNameColor;
using sdk::terminal::FailureColor;

// The footnote text that both commands print after a "* ", matching the star they put behind an
// outdated version.
std::string UpdateNote(const std::string& target_version) {
  return i18n::T(
      "Run worker-update to update to version {{.TargetVersion}}. For update steps and "
      "Kubernetes version notes, see the docs: {{.WorkerReleaseNotesURL}}",
      {{"TargetVersion", target_version}, {"WorkerReleaseNotesURL", WorkerUpdateLink()}});
}

}  // namespace

std::string WorkerUpdateLink() {
  return std::string(resources::DocsHost) +
         "/docs/containers/tq_cluster.html#tq_cluster_worker_update";
}

std::string IDList(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    // The blank goes before an ID, not after it, so none trails; no IDs at all give "[]".
    if (i > 0) out += ' ';
    out += ids[i];
  }
  return out + "]";
}

void Workers(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::vector<std::string>& args = in.c.Args();
  if (args.empty()) FailWithUsage(in.c, ui);
  const std::string& cluster = args.back();

  auto workers = in.endpoint.ListClusterWorkers(cluster);
  if (!workers) FailWithError(workers.error(), ui);
  if (in.json) {
    WriteJSONList(workers->records, model::kWorkerViewFields, ui);
    return;
  }

  std::unique_ptr<sdk::terminal::Table> table = ListingTable(
      in, {"ID", "Public IP", "Private IP", "Machine Type", "State", "Status", "Version"});

  std::string target_version;
  bool outdated = false;
  bool failed = false;
  std::string outdated_version, error_status;
  table->PrintRows(workers->records.size(), [&](size_t i, std::span<std::string_view> cells) {
    const model::WorkerView& w = workers->records[i];
    std::string_view version = w.worker_version;
    if (IsOutdated(w)) {
      outdated_version = Sprintf("%s*", {AdvisoryColor(w.worker_version)});
      version = outdated_version;
      target_version = w.target_version;
      outdated = true;
    }
    std::string_view status = w.status;
    if (!w.error_message.empty()) {
      error_status = FailureColor("error") + "*";
      status = error_status;
      failed = true;
    }
    cells[0] = DisplayText(w.id);
    cells[1] = DisplayText(w.public_ip);
    cells[2] = DisplayText(w.private_ip);
    cells[3] = DisplayText(w.machine_type);
    cells[4] = DisplayText(w.state);
    cells[5] = DisplayText(status);
    cells[6] = DisplayText(version);
  });

  if (outdated) {
    ui.Say("");
    ui.Say("* %s", {AdvisoryColor(UpdateNote(target_version))});
  }
  if (failed) {
    ui.Say("");
    ui.Say("* %s",
           {FailureColor(i18n::T("Execute `worker-get` for more details on error status."))});
  }
}

void WorkerGet(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const std::vector<std::string>& args = in.c.Args();
  if (args.empty()) FailWithUsage(in.c, ui);
  const std::string& id = args[0];

  if (!in.json) ui.Say("Retrieving worker %s...", {EntityNameColor(id)});
  auto fetched = in.endpoint.GetWorker(id);
  if (DoneWithJSON(in, fetched.takeError(), [&] { return model::ToJSON(*fetched); })) return;
  const model::Worker& w = *fetched;

  const bool outdated = IsOutdated(w);
  const std::string version = ShownVersion(w.worker_version, outdated ? w.target_version : "");

  ui.Ok();
  SayDetails(ui, {
                     {"ID:", "\t\t", w.id},
                     {"State:", "\t\t", w.state},
                     {"Status:", "\t\t", w.status},
                     {"Private VLAN:", "\t", w.private_vlan},
                     {"Public VLAN:", "\t", w.public_vlan},
                     {"Private IP:", "\t", w.private_ip},
                     {"Public IP:", "\t", w.public_ip},
                     {"Hardware:", "\t", w.isolation},
                     {"Version:", "\t", version},
                 });
  if (!w.error_message.empty()) {
    ui.Say("%s\t%s", {EntityNameColor("Details:"), w.error_message});
  }

  if (outdated) {
    ui.Say("");
    ui.Say("* %s", {AdvisoryColor(UpdateNote(w.target_version))});
    ui.Say("");
  }
}

}  // namespace tq::plugin::commands::worker
