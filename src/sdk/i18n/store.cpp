/*
 * Keeps the messages of the process by language tag and answers look-ups. A catalogue enters
 * either as parsed JSON or as a pointer to a compiled table, and LookUp searches both kinds. One
 * mutex guards the messages and the record of load outcomes. Failures are recorded as well, so a
 * bad path is not read again.
 */
#include "sdk/i18n/store.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

#include "sdk/encoding/sprintf.h"

namespace tq::sdk::i18n {

namespace {

// The messages of one loaded catalogue: a compiled table, or parsed entries.
struct Source {
  // Only the pointer is kept, so the table must live as long as the store. Null means that the
  // messages are in entries.
  const embedded::CompiledCatalogue* table = nullptr;
  std::map<std::string, std::string> entries;
};

struct Store {
  std::mutex mutex;
  // tag -> catalogues in load order; a later one's message wins, so catalogues of one
  // tag merge as if their entries were copied over each other.
  std::map<std::string, std::vector<Source>> languages;
  std::map<std::string, MaybeError> loaded;  // path -> outcome
};

Store& TheStore() {
  static Store store;
  return store;
}

MaybeError Parse(const std::string& json, std::map<std::string, std::string>* out) {
  // The false argument turns parse exceptions off; a malformed text gives a discarded value
  // instead.
  nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
  if (doc.is_discarded()) return MakeError("invalid JSON");
  if (!doc.is_array()) return MakeError("the catalogue is not a JSON array");
  // Entries are written as they are read, so an error can leave some behind in the output map;
  // AddTranslations therefore passes a local one. A repeated id keeps its last translation, and a
  // missing translation is stored as empty text, for which Translate returns the identifier.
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

const embedded::CompiledCatalogue* FindCompiled(const embedded::CompiledCatalogue* tables,
                                                const std::string& path) {
  for (const embedded::CompiledCatalogue* c = tables; c && c->name; ++c)
    if (path == c->name) return c;
  return nullptr;
}

bool Search(const embedded::CompiledCatalogue& table, const std::string& id, std::string* out) {
  const embedded::CatalogueEntry* begin = table.entries;
  const embedded::CatalogueEntry* end = begin + table.count;
  const char* text = table.text;
  // strcmp orders by unsigned bytes, which has to match the order in which the table was sorted.
  const embedded::CatalogueEntry* it = std::lower_bound(
      begin, end, id.c_str(), [text](const embedded::CatalogueEntry& e, const char* key) {
        return std::strcmp(text + e.id, key) < 0;
      });
  // lower_bound stops at the first identifier not below the key: searching "b" among "a" and "c"
  // lands on "c", hence the equality test. The end test must come first, as there is no entry to
  // read there.
  if (it == end || id != text + it->id) return false;
  *out = text + it->translation;
  return true;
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
  // Parsed before the lock is taken, so other threads can go on translating meanwhile.
  if (auto err = Parse(json, &entries)) return err;
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  Source source;
  source.entries = std::move(entries);
  s.languages[tag].push_back(std::move(source));
  return std::nullopt;
}

MaybeError LoadCatalogue(AssetFunc asset, const std::string& path, const std::string& tag) {
  Store& s = TheStore();
  {
    // The lock is released again before loading because AddTranslations takes the same mutex,
    // which is not recursive; holding it across that call would deadlock.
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

MaybeError LoadCompiledCatalogue(const embedded::CompiledCatalogue* tables, AssetFunc asset,
                                 const std::string& path, const std::string& tag) {
  const embedded::CompiledCatalogue* table = FindCompiled(tables, path);
  // Must stay ahead of the lock below, since LoadCatalogue locks the mutex itself.
  if (table == nullptr) return LoadCatalogue(asset, path, tag);
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Check and insertion share one lock, so concurrent callers add the table once. The key is the
  // path alone: a later call with another tag gets the stored outcome and adds nothing.
  auto it = s.loaded.find(path);
  if (it != s.loaded.end()) return it->second;
  Source source;
  source.table = table;
  s.languages[tag].push_back(std::move(source));
  s.loaded[path] = std::nullopt;
  return std::nullopt;
}

bool LookUp(const std::string& tag, const std::string& id, std::string* out) {
  Store& s = TheStore();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto language = s.languages.find(tag);
  if (language == s.languages.end()) return false;
  // Newest first, so that the message loaded last wins.
  for (auto source = language->second.rbegin(); source != language->second.rend(); ++source) {
    if (source->table != nullptr) {
      if (Search(*source->table, id, out)) return true;
      // A table without the message does not end the search; an older catalogue of the tag may
      // have it.
      continue;
    }
    auto entry = source->entries.find(id);
    if (entry != source->entries.end()) {
      *out = entry->second;
      return true;
    }
  }
  return false;
}

}  // namespace tq::sdk::i18n
