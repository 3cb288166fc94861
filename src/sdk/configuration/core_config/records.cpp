#include "sdk/configuration/core_config/records.h"

namespace tq::sdk::configuration::core_config {
namespace {

const Field kAccountMembers[] = {
    {"GUID", &Account::GUID},
    {"Name", &Account::Name},
    {"Owner", &Account::Owner},
};

const Field kResourceGroupMembers[] = {
    {"GUID", &ResourceGroup::GUID},       {"Name", &ResourceGroup::Name},
    {"State", &ResourceGroup::State},     {"Default", &ResourceGroup::Default},
    {"QuotaID", &ResourceGroup::QuotaID},
};

const Field kPluginRepoMembers[] = {
    {"Name", &PluginRepo::Name},
    {"URL", &PluginRepo::URL},
};

const Field kQuotaFieldsMembers[] = {
    {"guid", &QuotaFields::GUID, Empty::kOmit},
    {"name", &QuotaFields::Name},
    {"memory_limit", &QuotaFields::MemoryLimit},
    {"instance_memory_limit", &QuotaFields::InstanceMemoryLimit},
    {"total_routes", &QuotaFields::RoutesLimit},
    {"total_services", &QuotaFields::ServicesLimit},
    {"non_basic_services_allowed", &QuotaFields::NonBasicServicesAllowed},
    {"app_instance_limit", &QuotaFields::AppInstanceLimit},
};

const Field kOrganizationFieldsMembers[] = {
    {"GUID", &OrganizationFields::GUID},
    {"Name", &OrganizationFields::Name},
    {"QuotaDefinition", &OrganizationFields::QuotaDefinition, kQuotaFieldsFields},
};

const Field kSpaceFieldsMembers[] = {
    {"GUID", &SpaceFields::GUID},
    {"Name", &SpaceFields::Name},
    {"AllowSSH", &SpaceFields::AllowSSH},
};

}  // namespace

const FieldTable kAccountFields{"Account", kAccountMembers};
const FieldTable kResourceGroupFields{"ResourceGroup", kResourceGroupMembers};
const FieldTable kPluginRepoFields{"PluginRepo", kPluginRepoMembers};
const FieldTable kQuotaFieldsFields{"QuotaFields", kQuotaFieldsMembers};
const FieldTable kOrganizationFieldsFields{"OrganizationFields", kOrganizationFieldsMembers};
const FieldTable kSpaceFieldsFields{"SpaceFields", kSpaceFieldsMembers};

}  // namespace tq::sdk::configuration::core_config
