// The read-only catalogue of what clusters are built from: locations, machine-types,
// vlans, subnets and messages.
#include <memory>
#include <string>
#include <vector>

#include "plugin/commands/helpers.h"
#include "plugin/commands/resource/resource.h"
#include "plugin/i18n/i18n.h"
#include "sdk/terminal/color.h"

namespace tq::plugin::commands::resource {

namespace {

// The location of machine-types and vlans; the usage text tells what is missing.
std::string Location(Invocation& in) {
  // in.dedicated was set by the group's first steps, so this must not run for a group that leaves
  // out that step.
  auto location = GetDatacenterForAcct(in.dedicated, in.c.Args(), in.endpoint);
  // The dereference below relies on FailWithUsage not returning.
  if (!location) FailWithUsage(in.c, in.ui());
  return *location;
}

}  // namespace

Expected<std::string> GetDatacenterForAcct(bool dedicated, const std::vector<std::string>& args,
                                           resources::OstrelEndpoint& endpoint) {
  // A dedicated account's location comes from the service, and a positional argument is ignored.
  // With locations {"a1", "b2"} the result is "a1".
  if (dedicated) {
    auto locations = endpoint.GetDedicatedDataCenters();
    if (!locations) return locations.error();
    // front() on an empty vector is undefined, so an empty list becomes an error first.
    if (locations->empty()) return MakeError("The dedicated account has no location");
    return locations->front();
  }
  // For a public account the service is not asked: the argument is returned as typed, and a wrong
  // name only shows in the request that uses it.
  if (args.empty())
    return MakeError("This is a public account and requires the datacenter to be specified");
  return args.front();
}

void Locations(Invocation& in) {
  // Both calls give a list of names, so the output code below is the same for either kind of
  // account.
  auto locations =
      in.dedicated ? in.endpoint.GetDedicatedDataCenters() : in.endpoint.GetDataCenters();
  if (!locations) FailWithError(locations.error(), in.ui());
  if (in.json) {
    // Like the record lists, an empty list is written as null.
    WriteJSON(locations->empty() ? Json(nullptr) : Json(*locations), in.ui());
    return;
  }
  // Reached only without the JSON switch, so the "OK" that ListingTable prints never mixes with
  // JSON.
  std::unique_ptr<sdk::terminal::Table> table = ListingTable(in, {"Location"});
  for (const std::string& location : *locations) table->Add({location});
  table->Print();
}

void MachineTypes(Invocation& in) {
  std::string location = Location(in);
  auto types = in.endpoint.GetDataCenterMachineTypes(location);
  if (DoneWithJSON(in, types.takeError(), [&] { return model::ToJSON(*types); })) return;
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"Name", "Cores", "Memory", "Network Speed", "OS", "Server Type", "Storage",
                        "Secondary Storage"});
  for (const model::MachineType& type : *types) {
    table->Add({type.name, type.cores, type.memory, type.network_speed, type.os, type.server_type,
                type.storage, type.secondary_storage});
  }
  table->Print();
}

void VLANs(Invocation& in) {
  std::string location = Location(in);
  auto vlans = in.endpoint.GetDataCenterVLANs(location);
  if (DoneWithJSON(in, vlans.takeError(), [&] { return model::ToJSON(*vlans); })) return;
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"ID", "Name", "Number", "Type", "Router"});
  for (const model::VLAN& vlan : *vlans) {
    table->Add({vlan.id, vlan.properties.name, vlan.properties.vlan_number, vlan.type,
                vlan.properties.primary_router});
  }
  table->Print();
}

void Subnets(Invocation& in) {
  auto subnets = in.endpoint.GetSubnets();
  if (DoneWithJSON(in, subnets.takeError(), [&] { return model::ToJSON(*subnets); })) return;
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"ID", "Network", "Gateway", "VLAN ID", "Type", "Bound Cluster"});
  for (const model::Subnet& subnet : *subnets) {
    table->Add({subnet.id, subnet.properties.display_label, subnet.properties.gateway,
                subnet.vlan_id, subnet.type, subnet.properties.bound_cluster});
  }
  table->Print();
}

// Messages that could not be fetched are said in plain words, and the command fails.
void Messages(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  auto messages = in.endpoint.GetMessages();
  if (!messages) {
    ui.Say("%s", {i18n::T("User Messages Problem")});
    FailAsSaid();
  }
  if (messages->empty()) {
    ui.Say("%s", {i18n::T("No User Messages")});
    return;
  }
  for (const model::UserMessage& message : *messages) {
    ui.Say("%s\n", {sdk::terminal::CommandColor(message.message)});
  }
}

}  // namespace tq::plugin::commands::resource
