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
  std::string location;
  if (GetDatacenterForAcct(in.dedicated, in.c.Args(), in.endpoint, &location)) {
    FailWithUsage(in.c, in.ui());
  }
  return location;
}

}  // namespace

MaybeError GetDatacenterForAcct(bool dedicated, const std::vector<std::string>& args,
                                resources::OstrelEndpoint& endpoint, std::string* out) {
  if (dedicated) {
    std::vector<std::string> locations;
    if (MaybeError err = endpoint.GetDedicatedDataCenters(&locations)) return err;
    if (locations.empty()) return MakeError("The dedicated account has no location");
    *out = locations.front();
    return std::nullopt;
  }
  if (args.empty())
    return MakeError("This is a public account and requires the datacenter to be specified");
  *out = args.front();
  return std::nullopt;
}

void Locations(Invocation& in) {
  std::vector<std::string> locations;
  MaybeError err = in.dedicated ? in.endpoint.GetDedicatedDataCenters(&locations)
                                : in.endpoint.GetDataCenters(&locations);
  if (err) FailWithError(err->message, in.ui());
  if (in.json) {
    // Like the record lists, an empty list is written as null.
    WriteJSON(locations.empty() ? Json(nullptr) : Json(locations), in.ui());
    return;
  }
  std::unique_ptr<sdk::terminal::Table> table = ListingTable(in, {"Location"});
  for (const std::string& location : locations) table->Add({location});
  table->Print();
}

void MachineTypes(Invocation& in) {
  std::string location = Location(in);
  model::MachineTypes types;
  if (MaybeError err = in.endpoint.GetDataCenterMachineTypes(location, &types)) {
    FailWithError(err->message, in.ui());
  }
  if (in.json) {
    WriteJSON(model::ToJSON(types), in.ui());
    return;
  }
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"Name", "Cores", "Memory", "Network Speed", "OS", "Server Type", "Storage",
                        "Secondary Storage"});
  for (const model::MachineType& type : types) {
    table->Add({type.name, type.cores, type.memory, type.network_speed, type.os, type.server_type,
                type.storage, type.secondary_storage});
  }
  table->Print();
}

void VLANs(Invocation& in) {
  std::string location = Location(in);
  std::vector<model::VLAN> vlans;
  if (MaybeError err = in.endpoint.GetDataCenterVLANs(location, &vlans)) {
    FailWithError(err->message, in.ui());
  }
  if (in.json) {
    WriteJSON(model::ToJSON(vlans), in.ui());
    return;
  }
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"ID", "Name", "Number", "Type", "Router"});
  for (const model::VLAN& vlan : vlans) {
    table->Add({vlan.id, vlan.properties.name, vlan.properties.vlan_number, vlan.type,
                vlan.properties.primary_router});
  }
  table->Print();
}

void Subnets(Invocation& in) {
  std::vector<model::Subnet> subnets;
  if (MaybeError err = in.endpoint.GetSubnets(&subnets)) FailWithError(err->message, in.ui());
  if (in.json) {
    WriteJSON(model::ToJSON(subnets), in.ui());
    return;
  }
  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"ID", "Network", "Gateway", "VLAN ID", "Type", "Bound Cluster"});
  for (const model::Subnet& subnet : subnets) {
    table->Add({subnet.id, subnet.properties.display_label, subnet.properties.gateway,
                subnet.vlan_id, subnet.type, subnet.properties.bound_cluster});
  }
  table->Print();
}

// A problem here is not a failure of the command: the messages are only advice.
void Messages(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  std::vector<model::UserMessage> messages;
  if (in.endpoint.GetMessages(&messages)) {
    ui.Say("%s", {i18n::T("User Messages Problem")});
    return;
  }
  if (messages.empty()) {
    ui.Say("%s", {i18n::T("No User Messages")});
    return;
  }
  for (const model::UserMessage& message : messages) {
    ui.Say("%s\n", {sdk::terminal::CommandColor(message.message)});
  }
}

}  // namespace tq::plugin::commands::resource
