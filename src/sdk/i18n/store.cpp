#include "sdk/i18n/store.h"

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "sdk/encoding/sprintf.h"

namespace tq::sdk::i18n {

namespace {

struct Store {
  std::mutex mutex;
  std::map<std::string, std::map<std::string, std::string>> languages;  // tag -> id -> text
  std::map<std::string, MaybeError> loaded;                             // path -> outcome
};

Store& TheStore() {
  static Store store;
  return store;
}

MaybeError Parse(const std::string& json, std::map<std::string, std::string>* out) {
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return MakeError("invalid JSON");
  if (!doc.is_array()) return MakeError("the catalogue is not a JSON array");
  for (const auto& entry : doc) {
    if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string())
      return MakeError("an entry has no text \"id\"");
    auto t = entry.find("translation");
    if (t != entry.end() && !t->is_string())
      return MakeError(
          Sprintf("the translation of %q is not a text", {entry["id"].get<std::string>()}));
    (*out)[entry["id"].get<std::string>()] = t == entry.end() ? "" : t->get<std::string>();
  }
  return std::nullopt;
}

}  // namespace

std::string LanguageTag(const std::string& catalogue_name) {
  std::string tag = catalogue_name;
  for (char& c : tag) {
    if (c == '_')
      c = '-';
    else if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return tag;
}

MaybeError AddTranslations(const std::string& tag, const std::string& json) {
  std::map<std::string, std::string> entries;
  if (auto err = Parse(json, &entries)) return err;
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto& language = s.languages[tag];
  for (auto& [id, text] : entries) language[id] = std::move(text);
  return std::nullopt;
}

MaybeError LoadCatalogue(AssetFunc asset, const std::string& path, const std::string& tag) {
  Store& s = TheStore();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.loaded.find(path);
    if (it != s.loaded.end()) return it->second;
  }
  MaybeError outcome;
  std::string json;
  if (auto err = asset(path, &json)) {
    outcome = MakeError(Sprintf("Could not load asset '%s': %s", {path, err->message}));
  } else if (auto err = AddTranslations(tag, json)) {
    outcome = MakeError(Sprintf("Could not load translations '%s': %s", {path, err->message}));
  }
  std::lock_guard<std::mutex> lock(s.mutex);
  s.loaded[path] = outcome;
  return outcome;
}

bool LookUp(const std::string& tag, const std::string& id, std::string* out) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto language = s.languages.find(tag);
  if (language == s.languages.end()) return false;
  auto entry = language->second.find(id);
  if (entry == language->second.end()) return false;
  *out = entry->second;
  return true;
}

}  // namespace tq::sdk::i18n
