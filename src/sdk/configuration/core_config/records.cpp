/*
 * Holds the field tables that map the small configuration records to their JSON keys. Each array
 * of members pairs a key with a member, and the tables at the end wrap those arrays under the
 * record's name for other tables to nest. The order of the entries is the order in the written
 * file.
 */
#include "sdk/configuration/core_config/records.h"

namespace tq::sdk::configuration::core_config {
namespace {

constexpr Field kAccountMembers[] = {
    {"GUID", At<&Account::GUID>},
    {"Name", At<&Account::Name>},
    {"Owner", At<&Account::Owner>},
};

constexpr Field kResourceGroupMembers[] = {
    {"GUID", At<&ResourceGroup::GUID>},       {"Name", At<&ResourceGroup::Name>},
    {"State", At<&ResourceGroup::State>},     {"Default", At<&ResourceGroup::Default>},
    {"QuotaID", At<&ResourceGroup::QuotaID>},
};

constexpr Field kPluginRepoMembers[] = {
    {"Name", At<&PluginRepo::Name>},
    {"URL", At<&PluginRepo::URL>},
};

// These keys differ from the member names, not just in case: "total_routes" fills RoutesLimit and
// "total_services" fills ServicesLimit, so neither can be derived from the other.
constexpr Field kQuotaFieldsMembers[] = {
    {"guid", At<&QuotaFields::GUID>, Empty::kOmit},
    {"name", At<&QuotaFields::Name>},
    {"memory_limit", At<&QuotaFields::MemoryLimit>},
    {"instance_memory_limit", At<&QuotaFields::InstanceMemoryLimit>},
    {"total_routes", At<&QuotaFields::RoutesLimit>},
    {"total_services", At<&QuotaFields::ServicesLimit>},
    {"non_basic_services_allowed", At<&QuotaFields::NonBasicServicesAllowed>},
    {"app_instance_limit", At<&QuotaFields::AppInstanceLimit>},
};

// The header's extern declaration lets this array name kQuotaFieldsFields before its definition
// further down.
constexpr Field kOrganizationFieldsMembers[] = {
    {"GUID", At<&OrganizationFields::GUID>},
    {"Name", At<&OrganizationFields::Name>},
    {"QuotaDefinition", At<&OrganizationFields::QuotaDefinition>, kQuotaFieldsFields},
};

constexpr Field kSpaceFieldsMembers[] = {
    {"GUID", At<&SpaceFields::GUID>},
    {"Name", At<&SpaceFields::Name>},
    {"AllowSSH", At<&SpaceFields::AllowSSH>},
};

}  // namespace

// A constexpr object at namespace scope would be private to this source file; the extern
// declarations in the header give these tables external linkage.
constexpr FieldTable kAccountFields{"Account", kAccountMembers};
constexpr FieldTable kResourceGroupFields{"ResourceGroup", kResourceGroupMembers};
constexpr FieldTable kPluginRepoFields{"PluginRepo", kPluginRepoMembers};
constexpr FieldTable kQuotaFieldsFields{"QuotaFields", kQuotaFieldsMembers};
constexpr FieldTable kOrganizationFieldsFields{"OrganizationFields", kOrganizationFieldsMembers};
constexpr FieldTable kSpaceFieldsFields{"SpaceFields", kSpaceFieldsMembers};

}  // namespace tq::sdk::configuration::core_config
