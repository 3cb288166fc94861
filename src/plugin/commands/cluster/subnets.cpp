// The subnet commands: cluster-subnet-create, cluster-subnet-add, cluster-user-subnet-add and
// cluster-user-subnet-rm.
#include <string>
#include <vector>

#include "model/cluster_subnet.h"
#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"

namespace tq::plugin::commands::cluster {

namespace {

// The subnet commands take only positional arguments, and exactly so many.
void RequireArgs(const Invocation& in, size_t count) {
  // Surplus arguments fail like missing ones. The commands index the arguments without further
  // checks, so this call has to come first and must not return on a mismatch.
  if (in.c.Args().size() != count) FailWithUsage(in.c, in.f.ui);
}

}  // namespace

void ClusterSubnetCreate(Invocation& in) {
  RequireArgs(in, 3);
  const std::vector<std::string>& args = in.c.Args();
  const std::string& size = args[1];
  // The size is compared as text and sent on as text, so "16" passes while "016" does not.
  if (!StringInSlice(size, {"8", "16", "32", "64"})) {
    FailWithError(i18n::T("The size of the portable subnet requested to be created is invalid. "
                          "It should be 8, 16, 32 or 64."),
                  in.ui());
  }
  if (MaybeError err = in.endpoint.CreateClusterSubnet(args[0], size, args[2])) {
    FailWithError(*err, in.ui());
  }
  in.ui().Ok();
}

void ClusterSubnetAdd(Invocation& in) {
  RequireArgs(in, 2);
  const std::vector<std::string>& args = in.c.Args();
  // The arguments go to the service in the order typed, without a check of their content here.
  if (MaybeError err = in.endpoint.AddClusterSubnet(args[0], args[1])) {
    FailWithError(*err, in.ui());
  }
  in.ui().Ok();
}

void ClusterUserSubnetAdd(Invocation& in) {
  RequireArgs(in, 3);
  const std::vector<std::string>& args = in.c.Args();
  if (MaybeError err = in.endpoint.AddClusterUserSubnet(args[0], args[1], args[2])) {
    FailWithError(*err, in.ui());
  }
  in.ui().Ok();
}

// The service removes a user subnet by an ID the user never sees, so it is looked up from
// the CIDR and VLAN first.
void ClusterUserSubnetRm(Invocation& in) {
  RequireArgs(in, 3);
  const std::vector<std::string>& args = in.c.Args();
  const std::string& cluster = args[0];
  const std::string& cidr = args[1];
  const std::string& vlan = args[2];

  auto vlans = in.endpoint.GetClusterUserSubnet(cluster);
  if (!vlans) FailWithError(vlans.error(), in.ui());
  // Points into the fetched VLAN list, which therefore has to live until the removal request is
  // made.
  const model::SubnetConfigField* found = nullptr;
  for (const model::VlanConfigField& v : *vlans) {
    if (v.id != vlan) continue;
    for (const model::SubnetConfigField& subnet : v.subnets) {
      // The CIDR must match as text, and the subnet must be user-managed, so other subnets of the
      // VLAN cannot be removed this way. The loop does not stop at a match: of several, the last
      // counts.
      if (subnet.cidr == cidr && subnet.is_byoip) found = &subnet;
    }
  }
  // An unknown VLAN, an unknown CIDR and a subnet that is not user-managed all end here with the
  // same message.
  if (found == nullptr) {
    FailWithError(i18n::T("cidr or vlan incorrect {{.ClusterID}}", {{"ClusterID", cluster}}),
                  in.ui());
  }
  if (MaybeError err = in.endpoint.RmClusterUserSubnet(cluster, found->id, vlan)) {
    FailWithError(*err, in.ui());
  }
  in.ui().Ok();
}

}  // namespace tq::plugin::commands::cluster
