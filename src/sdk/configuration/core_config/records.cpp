#include "sdk/configuration/core_config/records.h"

#include "sdk/configuration/json_fields.h"

namespace tq::sdk::configuration::core_config {
namespace {

// Runs the member readers in order and stops at the first error.
MaybeError First(std::initializer_list<MaybeError> results) {
  for (const auto& r : results)
    if (r) return r;
  return std::nullopt;
}

template <typename Record>
MaybeError ReadObjectMember(const Json& object, const char* key, Record* out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (auto err = ExpectObject(*it, std::string("\"") + key + "\"")) return err;
  Record decoded = *out;
  if (auto err = FromJson(*it, &decoded)) return err;
  *out = std::move(decoded);
  return std::nullopt;
}

}  // namespace

Json ToJson(const Account& v) {
  Json j = Json::object();
  j["GUID"] = v.GUID;
  j["Name"] = v.Name;
  j["Owner"] = v.Owner;
  return j;
}

Json ToJson(const ResourceGroup& v) {
  Json j = Json::object();
  j["GUID"] = v.GUID;
  j["Name"] = v.Name;
  j["State"] = v.State;
  j["Default"] = v.Default;
  j["QuotaID"] = v.QuotaID;
  return j;
}

Json ToJson(const PluginRepo& v) {
  Json j = Json::object();
  j["Name"] = v.Name;
  j["URL"] = v.URL;
  return j;
}

Json ToJson(const QuotaFields& v) {
  Json j = Json::object();
  if (!v.GUID.empty()) j["guid"] = v.GUID;
  j["name"] = v.Name;
  j["memory_limit"] = v.MemoryLimit;
  j["instance_memory_limit"] = v.InstanceMemoryLimit;
  j["total_routes"] = v.RoutesLimit;
  j["total_services"] = v.ServicesLimit;
  j["non_basic_services_allowed"] = v.NonBasicServicesAllowed;
  j["app_instance_limit"] = v.AppInstanceLimit;
  return j;
}

Json ToJson(const OrganizationFields& v) {
  Json j = Json::object();
  j["GUID"] = v.GUID;
  j["Name"] = v.Name;
  j["QuotaDefinition"] = ToJson(v.QuotaDefinition);
  return j;
}

Json ToJson(const SpaceFields& v) {
  Json j = Json::object();
  j["GUID"] = v.GUID;
  j["Name"] = v.Name;
  j["AllowSSH"] = v.AllowSSH;
  return j;
}

Json ToJson(const std::vector<PluginRepo>& v) {
  Json j = Json::array();
  for (const auto& repo : v) j.push_back(ToJson(repo));
  return j;
}

MaybeError FromJson(const Json& j, Account* out) {
  return First({ReadField(j, "GUID", &out->GUID), ReadField(j, "Name", &out->Name),
                ReadField(j, "Owner", &out->Owner)});
}

MaybeError FromJson(const Json& j, ResourceGroup* out) {
  return First({ReadField(j, "GUID", &out->GUID), ReadField(j, "Name", &out->Name),
                ReadField(j, "State", &out->State), ReadField(j, "Default", &out->Default),
                ReadField(j, "QuotaID", &out->QuotaID)});
}

MaybeError FromJson(const Json& j, PluginRepo* out) {
  return First({ReadField(j, "Name", &out->Name), ReadField(j, "URL", &out->URL)});
}

MaybeError FromJson(const Json& j, QuotaFields* out) {
  return First({ReadField(j, "guid", &out->GUID), ReadField(j, "name", &out->Name),
                ReadField(j, "memory_limit", &out->MemoryLimit),
                ReadField(j, "instance_memory_limit", &out->InstanceMemoryLimit),
                ReadField(j, "total_routes", &out->RoutesLimit),
                ReadField(j, "total_services", &out->ServicesLimit),
                ReadField(j, "non_basic_services_allowed", &out->NonBasicServicesAllowed),
                ReadField(j, "app_instance_limit", &out->AppInstanceLimit)});
}

MaybeError FromJson(const Json& j, OrganizationFields* out) {
  return First({ReadField(j, "GUID", &out->GUID), ReadField(j, "Name", &out->Name),
                ReadObjectMember(j, "QuotaDefinition", &out->QuotaDefinition)});
}

MaybeError FromJson(const Json& j, SpaceFields* out) {
  return First({ReadField(j, "GUID", &out->GUID), ReadField(j, "Name", &out->Name),
                ReadField(j, "AllowSSH", &out->AllowSSH)});
}

MaybeError ReadRecordField(const Json& object, const char* key, Account* out) {
  return ReadObjectMember(object, key, out);
}

MaybeError ReadRecordField(const Json& object, const char* key, ResourceGroup* out) {
  return ReadObjectMember(object, key, out);
}

MaybeError ReadRecordField(const Json& object, const char* key, OrganizationFields* out) {
  return ReadObjectMember(object, key, out);
}

MaybeError ReadRecordField(const Json& object, const char* key, SpaceFields* out) {
  return ReadObjectMember(object, key, out);
}

MaybeError ReadRecordField(const Json& object, const char* key, std::vector<PluginRepo>* out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_array())
    return MakeError(std::string("cannot decode \"") + key + "\": expected array, got " +
                     JSONKindName(*it));
  std::vector<PluginRepo> repos;
  for (const auto& e : *it) {
    if (auto err = ExpectObject(e, std::string("an entry of \"") + key + "\"")) return err;
    PluginRepo repo;
    if (auto err = FromJson(e, &repo)) return err;
    repos.push_back(std::move(repo));
  }
  *out = std::move(repos);
  return std::nullopt;
}

}  // namespace tq::sdk::configuration::core_config
