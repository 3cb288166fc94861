#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sdk/encoding/json.h"
#include "sdk/error.h"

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

/// The JSON object of `v`, members in field order.
Json ToJson(const Account& v);
/// The JSON object of `v`, members in field order.
Json ToJson(const ResourceGroup& v);
/// The JSON object of `v`, members in field order.
Json ToJson(const PluginRepo& v);
/// The JSON object of `v`, members in field order ("guid" only when not empty).
Json ToJson(const QuotaFields& v);
/// The JSON object of `v`, members in field order.
Json ToJson(const OrganizationFields& v);
/// The JSON object of `v`, members in field order.
Json ToJson(const SpaceFields& v);
/// The JSON array of `v` (empty array when `v` is empty).
Json ToJson(const std::vector<PluginRepo>& v);

/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, Account* out);
/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, ResourceGroup* out);
/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, PluginRepo* out);
/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, QuotaFields* out);
/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, OrganizationFields* out);
/// Decodes the JSON object `j` into `out`; members it lacks keep their values in `out`.
MaybeError FromJson(const Json& j, SpaceFields* out);

/// Decodes the member `key` of `object` into `out` when it is present and not null.
MaybeError ReadRecordField(const Json& object, const char* key, Account* out);
/// Decodes the member `key` of `object` into `out` when it is present and not null.
MaybeError ReadRecordField(const Json& object, const char* key, ResourceGroup* out);
/// Decodes the member `key` of `object` into `out` when it is present and not null.
MaybeError ReadRecordField(const Json& object, const char* key, OrganizationFields* out);
/// Decodes the member `key` of `object` into `out` when it is present and not null.
MaybeError ReadRecordField(const Json& object, const char* key, SpaceFields* out);
/// Decodes the list member `key` of `object` into `out` when it is present and not null.
MaybeError ReadRecordField(const Json& object, const char* key, std::vector<PluginRepo>* out);

}  // namespace tq::sdk::configuration::core_config
