// The ALB commands: alb-types, albs, alb-get and alb-configure.
#include <memory>
#include <string>
#include <vector>

#include "plugin/commands/alb/alb.h"
#include "plugin/commands/helpers.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::alb {

namespace {

using sdk::terminal::EntityNameColor;

// No row declares a replicas flag: the service always gets two.
const std::string kAlbReplicas = "2";

// Spells the flag out as a word, since table cells and detail rows hold text.
const char* BoolText(bool value) {
  return value ? "true" : "false";
}

// The --albID flag; a blank ID, or one that is plainly not an ALB's, is a usage error.
std::string AlbID(Invocation& in) {
  std::string id = GetRequiredString(in, flag::kAlbID, std::nullopt);
  // The test is a case-sensitive substring search, not a full format check: "public-alb1" passes,
  // while "cluster1" and "ALB1" end in the usage message.
  if (id.empty() || id.find("alb") == std::string::npos) FailWithUsage(in.c, in.ui());
  return id;
}

}  // namespace

void AlbTypes(Invocation& in) {
  auto types = in.endpoint.GetALBTypes();
  if (DoneWithJSON(in, types.takeError(), [&] { return model::ToJSON(*types); })) return;
  std::unique_ptr<sdk::terminal::Table> table = ListingTable(in, {"ALBs"});
  for (const std::string& type : *types) table->Add({type});
  table->Print();
}

void Albs(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  std::string cluster = GetRequiredString(in, flag::kCluster, std::nullopt);
  if (cluster.empty()) FailWithUsage(in.c, ui);

  auto albs = in.endpoint.GetClusterALBs(cluster);
  if (DoneWithJSON(in, albs.takeError(), [&] { return model::ToJSON(*albs); })) return;
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"ALB ID", "Enabled", "Status", "Type", "ALB IP"});
  for (const model::ALBConfig& alb : *albs) {
    table->Add({GetDisplayParameter(alb.alb_id), GetDisplayParameter(BoolText(alb.enable)),
                GetDisplayParameter(alb.state), GetDisplayParameter(alb.alb_type),
                GetDisplayParameter(alb.alb_ip)});
  }
  table->Print();
}

void AlbGet(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  std::string id = AlbID(in);
  if (!in.json) ui.Say("Retrieving alb %s...", {EntityNameColor(id)});

  auto fetched = in.endpoint.GetClusterALB(id);
  if (DoneWithJSON(in, fetched.takeError(), [&] { return model::ToJSON(*fetched); })) return;
  const model::ALBConfig& alb = *fetched;

  ui.Ok();
  SayDetails(ui, {{"ALB ID:", "\t\t\t", alb.alb_id},
                  {"Cluster ID:", "\t\t", alb.cluster_id},
                  {"Type:", "\t\t\t", alb.alb_type},
                  {"Status:", "\t\t\t", alb.state},
                  {"Enabled:", "\t\t", BoolText(alb.enable)},
                  {"ALB IP", "\t\t\t", alb.alb_ip},
                  {"Replicas", "\t\t", alb.num_of_instances}});
}

void AlbConfigure(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  ui.Say("Configuring ALB...");
  model::ALBConfig config;
  config.alb_id = AlbID(in);

  bool enable = in.Get(flag::kEnable);
  bool disable = in.Get(flag::kDisable);
  if (enable == disable) FailWithUsage(in.c, ui);
  config.enable = enable;
  config.num_of_instances = kAlbReplicas;
  config.alb_ip = GetRequiredString(in, flag::kUserIP, "");

  sdk::trace::Log({"Configuring ALB", resources::TraceJSON(model::ToJSON(config))});

  if (MaybeError err = in.endpoint.ConfigureALB(config.alb_id, config)) {
    FailWithError(*err, ui);
  }
  ui.Ok();
}

}  // namespace tq::plugin::commands::alb
