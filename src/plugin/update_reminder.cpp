#include "plugin/update_reminder.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include "plugin/date_time.h"
#include "plugin/resources/config.h"
#include "plugin/resources/rfc3339.h"
#include "plugin/resources/settings.h"
#include "plugin/tq_plugin.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/rest/client.h"
#include "sdk/rest/transport.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin {

namespace {

using Clock = std::chrono::system_clock;

// The configuration keys of one environment, so that staging and production never read each
// other's cache, plus the label used in the trace.
struct VersionKeys {
  const char* version;
  const char* checked;
  const char* informed;
  const char* name;
};

// Any value other than 1 selects the production keys.
VersionKeys KeysFor(int environment) {
  if (environment == 1)
    return {resources::LatestStageVersionKey, resources::LatestStageVersionCheckedKey,
            resources::LatestStageVersionInformedKey, "stage"};
  return {resources::LatestProdVersionKey, resources::LatestProdVersionCheckedKey,
          resources::LatestProdVersionInformedKey, "prod"};
}

std::string VersionText(const sdk::plugin::VersionType& v) {
  return Sprintf("%d.%d.%d", {v.major, v.minor, v.build});
}

long long SecondsSince(Clock::time_point then) {
  return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - then).count();
}

// The listing's entries; "updated" must be an RFC 3339 date-time when present, or the
// whole answer is rejected.
MaybeError DecodeVersions(const Json& json, std::vector<std::string>* versions) {
  if (!json.is_array()) return MakeError("plugin list: expected a JSON array");
  for (const Json& entry : json) {
    if (!entry.is_object()) return MakeError("plugin list: expected an object");
    // An entry without a version still adds an empty text, so the last element of the result
    // always stands for the last entry of the listing.
    std::string version;
    if (auto it = entry.find("version"); it != entry.end() && !it->is_null()) {
      if (!it->is_string()) return MakeError("plugin list: \"version\" is not a text");
      version = it->get<std::string>();
    }
    if (auto it = entry.find("updated"); it != entry.end() && !it->is_null()) {
      // The parsed time is thrown away; parsing only checks the format.
      if (!it->is_string() || !ParseRFC3339(it->get<std::string>()))
        return MakeError("plugin list: \"updated\" is not an RFC 3339 date-time");
    }
    versions->push_back(version);
  }
  return std::nullopt;
}

}  // namespace

int getEnvironment(const sdk::plugin::PluginContext& context) {
  // The staging host name may stand anywhere in the endpoint, so a scheme, port or path around it
  // does not matter.
  return context.APIEndpoint().find(resources::StageAPIHostName) != std::string::npos ? 1 : 0;
}

std::string PluginListURL(int environment) {
  const char* base = std::getenv(PluginRepositoryURLEnv);
  // A variable that is set but empty counts as unset. Trailing slashes are cut before the path is
  // added; the built-in URLs below are used whole.
  if (base != nullptr && *base != '\0') {
    std::string url = base;
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url + resources::PluginListPath;
  }
  return environment == 1 ? resources::PluginEndpointStage : resources::PluginEndpointDefault;
}

// On a wrong number of parts the error comes back and *out stays untouched. A part that is not a
// number is no error: "1.x.3" reads as 1.0.3, while "1.2" fails.
MaybeError getVersion(const std::string& text, sdk::plugin::VersionType* out) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    // For the last part dot is npos; the length is then far too large and substr cuts it at the
    // end of the text.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 3) return MakeError("could not parse version string");
  int values[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::string& part = parts[i];
    char* end = nullptr;
    errno = 0;
    long value = part.empty() ? 0 : std::strtol(part.c_str(), &end, 10);
    // strtol stops at the first foreign character and skips leading blanks, so both are tested
    // here: "7b" and " 7" become 0. The range test matters where long is wider than 32 bits.
    bool whole = !part.empty() && end == part.c_str() + part.size() && errno == 0 &&
                 part[0] != ' ' && part[0] != '\t' && value >= INT32_MIN && value <= INT32_MAX;
    values[i] = whole ? static_cast<int>(value) : 0;
  }
  *out = {values[0], values[1], values[2]};
  return std::nullopt;
}

sdk::plugin::VersionType getLatestPluginVersion(sdk::plugin::PluginContext& context,
                                                sdk::rest::HTTPClient& http, int environment) {
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  VersionKeys keys = KeysFor(environment);
  sdk::plugin::VersionType latest;

  std::string cached = resources::GetConfigWithDefault(keys.version, "", config);
  std::string checked = resources::GetConfigWithDefault(keys.checked, "", config);
  bool from_cache = false;
  if (!cached.empty() && !checked.empty()) {
    sdk::trace::Logf("Located cached latest version: %s @ %s", {cached, checked});
    if (auto then = ParseRFC3339(checked)) {
      long long elapsed = SecondsSince(*then);
      sdk::trace::Logf(
          "Last cache check %s.  Threshold is %s",
          {std::to_string(elapsed), std::to_string(resources::LatestVersionCheckThresh)});
      if (elapsed < resources::LatestVersionCheckThresh) {
        sdk::trace::Logf("Cache is still valid, returning value: %s", {cached});
        if (!getVersion(cached, &latest)) from_cache = true;
      }
    }
  }

  if (!from_cache) {
    latest = {};
    sdk::rest::Client client;
    client.http_client = &http;
    // A reminder is not worth more than a moment of the command's time; the limit is this
    // request's own.
    client.limits = sdk::rest::DefaultTransportOptions();
    client.limits->timeout = std::chrono::seconds(3);
    std::string url = PluginListURL(environment);
    sdk::rest::Request request = sdk::rest::NewRequest(url);
    sdk::trace::Logf("calling plugin list endpoint: %s", {url});
    std::vector<std::string> versions;
    MaybeError err = client.Do(request, sdk::rest::Record::Decoder([&](const Json& json) {
                                 return DecodeVersions(json, &versions);
                               }));
    if (!err) {
      Json listed = Json::array();
      for (const std::string& v : versions) listed.push_back(v);
      sdk::trace::Logf("located tq versions: %s", {EncodeJSON(listed)});
      sdk::plugin::VersionType parsed;
      if (!versions.empty() && !getVersion(versions.back(), &parsed)) {
        latest = parsed;
        // A lookup that cannot be saved is only made again by the next command.
        (void)resources::SetConfig(keys.version, versions.back(), config);
        (void)resources::SetConfig(keys.checked, resources::FormatRFC3339(Clock::now()), config);
        (void)resources::SetConfig(keys.informed, "", config);
      }
    }
  }

  sdk::trace::Logf("latest %s version is %s", {keys.name, VersionText(latest)});
  return latest;
}

// Asking has a side effect: a false answer stamps the current time, so a second call within the
// period returns true. Call it only when the message will be shown if the answer is false. Kinds 0
// and 1 equal the values of getEnvironment, which lets CheckPluginVersion pass its environment
// straight in.
bool messagePrintedRecently(sdk::plugin::PluginContext& context, int kind) {
  const char* key = resources::LatestProdVersionInformedKey;
  int period = resources::LatestVersionInformThresh;
  if (kind == 2) {
    key = resources::UserMessagesPrintedAtKey;
    period = resources::UserMessagePrintPeriod;
  } else if (kind == 1) {
    key = resources::LatestStageVersionInformedKey;
  }
  sdk::plugin::PluginConfig& config = context.PluginConfig();
  std::string stored = resources::GetConfigWithDefault(key, "", config);
  if (!stored.empty()) {
    // An empty or unreadable time counts as never shown, and an age equal to the period is already
    // too old.
    if (auto then = ParseRFC3339(stored); then && SecondsSince(*then) < period) return true;
  }
  // Unsaved, the reminder or message is shown again by the next command; nothing else
  // depends on it.
  (void)resources::SetConfig(key, resources::FormatRFC3339(Clock::now()), config);
  return false;
}

void CheckPluginVersion(sdk::plugin::PluginContext& context, sdk::rest::HTTPClient& http,
                        sdk::terminal::UI& ui) {
  int env = getEnvironment(context);
  sdk::plugin::PluginMetadata metadata;
  TqPlugin plugin;
  if (plugin.GetMetadata(&metadata)) return;
  const sdk::plugin::VersionType& current = metadata.version;
  sdk::plugin::VersionType latest = getLatestPluginVersion(context, http, env);
  if (std::tie(current.major, current.minor, current.build) >=
      std::tie(latest.major, latest.minor, latest.build))
    return;
  if (messagePrintedRecently(context, env)) return;
  const char* command =
      env == 1 ? "cv plugin update tessaro -r stage" : "cv plugin update tessaro -r Corvel";
  ui.Say(
      "\nPlugin version %s is now available. To update run: %s\n",
      {sdk::terminal::EntityNameColor(VersionText(latest)), sdk::terminal::CommandColor(command)});
}

}  // namespace tq::plugin
