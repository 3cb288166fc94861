#include "plugin/commands/registry.h"

#include <algorithm>

#include "plugin/commands/alb/alb.h"
#include "plugin/commands/auth/auth.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/event/event.h"
#include "plugin/commands/helpers.h"
#include "plugin/commands/init.h"
#include "plugin/commands/resource/resource.h"
#include "plugin/commands/worker/worker.h"
#include "sdk/encoding/sprintf.h"

namespace tq::plugin::commands {

const std::vector<Route>& Routes() {
  static const std::vector<Route> routes = {
      {"api", "Auth", Auth, auth::API},
      {"init", "Init", Init, RunInit},
      {"region-set", "Auth", Auth, auth::RegionSet},
      {"regions", "Auth", Auth, auth::Regions},
      {"region", "Auth", Auth, auth::Region},
      {"cluster-create", "Cluster", Cluster, cluster::ClusterCreate},
      {"cluster-config", "Cluster", Cluster, cluster::ClusterConfig},
      {"cluster-get", "Cluster", Cluster, cluster::ClusterGet},
      {"clusters", "Cluster", Cluster, cluster::Clusters},
      {"cluster-rm", "Cluster", Cluster, cluster::ClusterRm},
      {"cluster-service-bind", "Resource", Resource, resource::ClusterServiceBind},
      {"cluster-service-unbind", "Resource", Resource, resource::ClusterServiceUnbind},
      {"cluster-services", "Resource", Resource, resource::ClusterServices},
      {"cluster-update", "Cluster", Cluster, cluster::ClusterUpdate},
      {"kube-versions", "Cluster", Cluster, cluster::KubeVersions},
      {"worker-add", "Worker", Worker, worker::WorkerAdd},
      {"workers", "Worker", Worker, worker::Workers},
      {"worker-get", "Worker", Worker, worker::WorkerGet},
      {"worker-reboot", "Worker", Worker, worker::WorkerReboot},
      {"worker-reload", "Worker", Worker, worker::WorkerReload},
      {"worker-rm", "Worker", Worker, worker::WorkerRm},
      {"worker-update", "Worker", Worker, worker::WorkerUpdate},
      {"locations", "Resource", Resource, resource::Locations},
      {"machine-types", "Resource", Resource, resource::MachineTypes},
      {"vlans", "Resource", Resource, resource::VLANs},
      {"subnets", "Resource", Resource, resource::Subnets},
      {"messages", "Resource", Resource, resource::Messages},
      {"cluster-subnet-create", "Cluster", Cluster, cluster::ClusterSubnetCreate},
      {"cluster-subnet-add", "Cluster", Cluster, cluster::ClusterSubnetAdd},
      {"cluster-user-subnet-add", "Cluster", Cluster, cluster::ClusterUserSubnetAdd},
      {"cluster-user-subnet-rm", "Cluster", Cluster, cluster::ClusterUserSubnetRm},
      {"webhook-create", "Event", Event, event::WebhookCreate},
      {"api-key-reset", "Auth", Auth, auth::APIKeyReset},
      {"credentials-set", "Auth", Auth, auth::CredentialsSet},
      {"credentials-unset", "Auth", Auth, auth::CredentialsUnset},
      {"logging-config-get", "Cluster", Cluster, cluster::LoggingConfigGet},
      {"logging-config-update", "Cluster", Cluster, cluster::LoggingConfigUpdate},
      {"logging-config-create", "Cluster", Cluster, cluster::LoggingConfigCreate},
      {"logging-config-rm", "Cluster", Cluster, cluster::LoggingConfigRm},
      {"alb-types", "Alb", Alb, alb::AlbTypes},
      {"albs", "Alb", Alb, alb::Albs},
      {"alb-get", "Alb", Alb, alb::AlbGet},
      {"alb-configure", "Alb", Alb, alb::AlbConfigure},
  };
  return routes;
}

const Route* FindRoute(std::string_view name) {
  for (const Route& route : Routes())
    if (route.name == name) return &route;
  return nullptr;
}

std::unique_ptr<sdk::terminal::Table> ListingTable(Invocation& in,
                                                   const std::vector<std::string>& headings) {
  if (in.silent) return in.ui().Table(std::vector<std::string>(headings.size()));
  in.ui().Ok();
  return in.ui().Table(headings);
}

namespace {

// Stands in for a command whose code is not in this build, so it can never look as if it
// succeeded.
void NotBuilt(Invocation& in) {
  FailWithError(Sprintf("The command %s is not available in this build of the plug-in.",
                        {in.c.command().name}),
                in.ui());
}

Invocation Start(Factory& f, sdk::cli::Context& c) {
  return Invocation{f, c, {}, false, false, false};
}

}  // namespace

void RunRoute(const Route& route, Factory& f, sdk::cli::Context& c) {
  route.handler(f, c, route.run ? route.run : NotBuilt);
}

// The first steps below are observable (which checks and requests run, and in which order),
// so each handler keeps its own order.

void Cluster(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  AssertConfigured(f.context, f.ui);
  in.dedicated = isDedicated(f.context, f.ui, f.http);
  in.endpoint = f.Endpoint();
  in.json = GetFlag("json", c);
  in.silent = GetFlag("s", c);
  run(in);
}

void Worker(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  AssertConfigured(f.context, f.ui);
  in.endpoint = f.Endpoint();
  in.dedicated = isDedicated(f.context, f.ui, f.http);
  in.json = GetFlag("json", c);
  in.silent = GetFlag("s", c);
  run(in);
}

void Resource(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  AssertConfigured(f.context, f.ui);
  in.dedicated = isDedicated(f.context, f.ui, f.http);
  in.endpoint = f.Endpoint();
  in.json = GetFlag("json", c);
  in.silent = GetFlag("s", c);
  run(in);
}

// Each Auth command checks the login itself where it needs one.
void Auth(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  run(in);
}

void Init(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  run(in);
}

void Event(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  AssertConfigured(f.context, f.ui);
  in.endpoint = f.Endpoint();
  run(in);
}

void Alb(Factory& f, sdk::cli::Context& c, RunFunction run) {
  Invocation in = Start(f, c);
  AssertConfigured(f.context, f.ui);
  in.endpoint = f.Endpoint();
  in.json = GetFlag("json", c);
  in.silent = GetFlag("s", c);
  run(in);
}

}  // namespace tq::plugin::commands
