// The commands of the Resource handler.
#pragma once

#include <string>
#include <vector>

#include "plugin/commands/registry.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/error.h"

namespace tq::plugin::commands::resource {

// What a cluster is built from: locations, machine types, VLANs, subnets, and the
// service's messages.
void Locations(Invocation& in);
void MachineTypes(Invocation& in);
void VLANs(Invocation& in);
void Subnets(Invocation& in);
void Messages(Invocation& in);

/// The location `machine-types` and `vlans` work on: a dedicated account's first
/// location, else the first positional argument; an error when there is none.
MaybeError GetDatacenterForAcct(bool dedicated, const std::vector<std::string>& args,
                                resources::OstrelEndpoint& endpoint, std::string* out);

}  // namespace tq::plugin::commands::resource
