// Every flag of the command rows, named once: a row declares a flag with its handle and the
// run function reads it with the same handle.
#pragma once

#include "plugin/commands/flags.h"

namespace tq::plugin::commands::flag {

inline constexpr SwitchFlag kSilent{"s"};
inline constexpr SwitchFlag kJSON{"json"};
inline constexpr SwitchFlag kForce{"f"};
inline constexpr SwitchFlag kInsecure{"insecure"};
inline constexpr SwitchFlag kSkipSSLValidation{"skip-ssl-validation"};
inline constexpr SwitchFlag kNoSubnet{"no-subnet"};
inline constexpr SwitchFlag kAdmin{"admin"};
inline constexpr SwitchFlag kYAML{"yaml"};
inline constexpr SwitchFlag kExport{"export"};
inline constexpr SwitchFlag kMerge{"merge"};
inline constexpr SwitchFlag kShowResources{"showResources"};
inline constexpr SwitchFlag kAllNamespaces{"all-namespaces"};
inline constexpr SwitchFlag kForceUpdate{"force-update"};
inline constexpr SwitchFlag kHard{"hard"};
inline constexpr SwitchFlag kEnable{"enable"};
inline constexpr SwitchFlag kDisable{"disable"};
inline constexpr SwitchFlag kWait{"wait"};

inline constexpr TextFlag kAPIVersion{"api-version"};
inline constexpr TextFlag kHost{"host"};
inline constexpr TextFlag kUser{"u"};
inline constexpr TextFlag kPassword{"p"};
inline constexpr TextFlag kName{"name"};
inline constexpr TextFlag kKubeVersion{"kube-version"};
inline constexpr TextFlag kLocation{"location"};
inline constexpr TextFlag kPublicVLAN{"public-vlan"};
inline constexpr TextFlag kPrivateVLAN{"private-vlan"};
// A number, but typed as text: a value that is not one falls back like a missing one.
inline constexpr TextFlag kWorkers{"workers"};
inline constexpr TextFlag kMachineType{"machine-type"};
inline constexpr TextFlag kHardware{"hardware"};
inline constexpr TextFlag kFile{"file"};
inline constexpr TextFlag kNamespace{"namespace, n"};
inline constexpr TextFlag kCluster{"cluster"};
inline constexpr TextFlag kType{"type"};
inline constexpr TextFlag kURL{"url"};
inline constexpr TextFlag kLevel{"level"};
inline constexpr TextFlag kInfrastructureUsername{"infrastructure-username"};
inline constexpr TextFlag kInfrastructureAPIKey{"infrastructure-api-key"};
inline constexpr TextFlag kHostname{"hostname"};
inline constexpr TextFlag kID{"id"};
inline constexpr TextFlag kLogSource{"logsource"};
inline constexpr TextFlag kAlbID{"albID"};
inline constexpr TextFlag kUserIP{"user-ip"};

inline constexpr IntFlag kPort{"port"};

}  // namespace tq::plugin::commands::flag
