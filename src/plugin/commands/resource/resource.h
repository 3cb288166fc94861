// The commands of the Resource handler.
#pragma once

#include <string>
#include <vector>

#include "model/service_binding.h"
#include "plugin/commands/registry.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/error.h"
#include "sdk/plugin/cli_commander.h"

namespace tq::plugin::commands::resource {

// Service bindings: cluster-services, cluster-service-bind and cluster-service-unbind. On a
// dedicated account the plug-in manages the instance's service key itself through the
// host CLI "cv".
void ClusterServices(Invocation& in);
void ClusterServiceBind(Invocation& in);
void ClusterServiceUnbind(Invocation& in);

/// The key that bind creates for an instance: "kube-" followed by the instance as typed.
std::string BindKeyName(const std::string& instance);

/// Looks through `cv service keys <instance>`: `wanted` when it is listed, else the first
/// key listed under the "name" heading, else "". Output holding "FAILED" gives "Unable to
/// get the service key" with the output's lines in `*out`; a cv that cannot start gives
/// why, with its error output in `*out`.
MaybeError getDedicatedServiceKey(sdk::plugin::CliCommander& cli, const std::string& instance,
                                  const std::string& wanted, std::string* out);

/// The JSON object that ends the output of `cv service key-show <instance> <key>`. Output
/// without "{" gives "Unable to parse the service key json"; a cv that cannot start gives
/// why, with its error output in `*out`.
MaybeError getDedicatedServiceKeyDetails(sdk::plugin::CliCommander& cli,
                                         const std::string& instance, const std::string& key,
                                         std::string* out);

/// A key for bind to send: `key_name` or another listed key when there is one, else
/// `key_name` newly created. `error` is empty on success; `json` holds credentials.
struct CreatedKey {
  std::string error;
  std::string name;
  std::string json;
};
CreatedKey dedicatedCorvelCliKeyCreate(sdk::plugin::CliCommander& cli, const std::string& instance,
                                       const std::string& key_name);

/// Deletes the key an unbinding recorded (or, when none was recorded, the bind key) when it
/// exists and is the one bind creates. `message` says why nothing was deleted; `error` is
/// empty unless the deletion failed.
struct DeletedKey {
  std::string message;
  std::string error;
};
DeletedKey dedicatedCorvelCliKeyDelete(sdk::plugin::CliCommander& cli,
                                       const std::string& recorded_key,
                                       const std::string& instance);

/// Names each bound service as `cv service show <ID>` does; a service cv cannot show is
/// marked " Service Has Been Deleted" and loses its ID and key.
void dedicatedCorvelCliKeyShow(sdk::plugin::CliCommander& cli, model::BoundServices* services);

// What a cluster is built from: locations, machine types, VLANs, subnets, and the
// service's messages.
void Locations(Invocation& in);
void MachineTypes(Invocation& in);
void VLANs(Invocation& in);
void Subnets(Invocation& in);
void Messages(Invocation& in);

/// The location `machine-types` and `vlans` work on: a dedicated account's first
/// location, else the first positional argument; an error when there is none.
Expected<std::string> GetDatacenterForAcct(bool dedicated, const std::vector<std::string>& args,
                                           resources::OstrelEndpoint& endpoint);

}  // namespace tq::plugin::commands::resource
