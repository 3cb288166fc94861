#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/encoding/field_table.h"

namespace tq::sdk::configuration::core_config {

/// The current account of the host login.
struct Account {
  std::string GUID;
  std::string Name;
  std::string Owner;
};

/// The current resource group.
struct ResourceGroup {
  std::string GUID;
  std::string Name;
  std::string State;
  bool Default = false;
  std::string QuotaID;
};

/// A plug-in repository known to the host.
struct PluginRepo {
  std::string Name;
  std::string URL;
};

/// The quota of a Cloud Foundry organisation.
struct QuotaFields {
  std::string GUID;  ///< "guid", left out of the file when empty
  std::string Name;
  std::int64_t MemoryLimit = 0;
  std::int64_t InstanceMemoryLimit = 0;
  int RoutesLimit = 0;
  int ServicesLimit = 0;
  bool NonBasicServicesAllowed = false;
  int AppInstanceLimit = 0;
};

/// The current Cloud Foundry organisation.
struct OrganizationFields {
  std::string GUID;
  std::string Name;
  QuotaFields QuotaDefinition;
};

/// The current Cloud Foundry space.
struct SpaceFields {
  std::string GUID;
  std::string Name;
  bool AllowSSH = false;
};

/// The current region.
struct Region {
  std::string ID;  ///< three parts separated by ":"
  std::string Name;
  std::string Type;
};

/// The records' members in the configuration files, in the order they are written.
extern const FieldTable kAccountFields;
extern const FieldTable kResourceGroupFields;
extern const FieldTable kPluginRepoFields;
extern const FieldTable kQuotaFieldsFields;
extern const FieldTable kOrganizationFieldsFields;
extern const FieldTable kSpaceFieldsFields;

}  // namespace tq::sdk::configuration::core_config
