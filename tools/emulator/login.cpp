/*
 * Logs in to an emulator over HTTP and turns the answer into settings files below the home
 * directory. Login first asks for the regions, then for the tokens, and only then reads the two
 * host files, merges the new members into them and writes them back. The plug-in's own file
 * follows as an optional last step. Members that Login does not set are carried over from the
 * existing files, except from a Cloud Foundry file of another format version. Errors travel back
 * as MaybeError, where an empty value means success.
 */
#include "emulator/login.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "emulator/state_file.h"
#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

// Fixed identifiers, so repeated logins write the same organisation, space and resource group.
constexpr char kOrganizationGUID[] = "0b6c1d2e-3f40-4a5b-8c6d-7e8f90a1b2c3";
constexpr char kSpaceGUID[] = "9d8c7b6a-5f4e-4d3c-9b2a-1f0e2d3c4b5a";
constexpr char kResourceGroupID[] = "a0b1c2d3e4f5061728394a5b6c7d8e9f";

// Creates each missing directory of the path from the top down, because mkdir makes one level at a
// time. For "/tmp/h/.corvel" it tries "/tmp", "/tmp/h" and then the whole path. Starting at 1
// skips the leading slash, which would otherwise give an empty name. New directories are open to
// their owner only, since tokens are stored below them.
MaybeError MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != '/') continue;
    std::string part = path.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      return MakeError("cannot create " + part + ": " + std::strerror(errno));
    }
  }
  return std::nullopt;
}

// The JSON object a settings file holds now: empty when it does not exist; an error when
// it exists but is not a JSON object, so nothing is overwritten by mistake.
MaybeError ReadObject(const std::string& path, Json* out) {
  *out = Json::object();
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream text;
  text << in.rdbuf();
  // An empty file counts as an empty object, so it does not stop the login.
  if (text.str().empty()) return std::nullopt;
  *out = Json::parse(text.str(), nullptr, false);
  // With exceptions turned off, a text that cannot be parsed gives a discarded value, which is not
  // an object and so ends here too.
  if (!out->is_object()) {
    return MakeError(path + " exists but is not a JSON object; it was left unchanged");
  }
  return std::nullopt;
}

// One member of a settings file: written as given, or kept from the existing file (with
// `value` as the default) when `keep` is set.
struct Member {
  std::string key;
  Json value;
  bool keep = false;
};

// The members in their order, then any other members the file already holds.
Json Merge(const Json& old, const std::vector<Member>& members) {
  Json out = Json::object();
  for (const Member& m : members) {
    // A stored "Locale" of "de_DE" survives because that member has `keep` set, while "Region" is
    // overwritten on each login.
    out[m.key] = m.keep && old.contains(m.key) ? old[m.key] : m.value;
  }
  for (const auto& [key, value] : old.items()) {
    if (!out.contains(key)) out[key] = value;
  }
  return out;
}

// The path must contain a "/", since the part before the last one is created as the directory. The
// file gets mode 0600 because the host files carry tokens.
MaybeError WriteJSONFile(const std::string& path, const Json& value, const JSONStyle& style) {
  size_t slash = path.rfind('/');
  if (MaybeError err = MakeDirs(path.substr(0, slash))) return err;
  return WriteFileSafely(path, EncodeJSON(value, style), 0600);
}

std::string Scheme(const std::string& url) {
  return url.substr(0, url.find("://"));
}

}  // namespace

std::string HostAPIEndpoint(const std::string& url) {
  std::string out = url;
  for (const char* host : {"://127.0.0.1", "://localhost"}) {
    size_t at = out.find(host);
    size_t end = at == std::string::npos ? at : at + std::strlen(host);
    if (at != std::string::npos && (end == out.size() || out[end] == ':' || out[end] == '/')) {
      // The 3 skips "://", so only the host is replaced and the scheme and port stay.
      out.replace(at + 3, std::strlen(host) - 3, "api.localhost");
      break;
    }
  }
  return out;
}

MaybeError Login(const LoginOptions& options, std::string* report) {
  // Trailing slashes are cut because this text is also stored in the settings files as the
  // endpoint.
  std::string url = options.url;
  while (!url.empty() && url.back() == '/') url.pop_back();
  std::string scheme = Scheme(url);
  if (options.home.empty()) return MakeError("--home is required");
  if (scheme != "http" && scheme != "https") {
    return MakeError("--url must be an http:// or https:// URL of the emulator");
  }
  httplib::Client client(url);
  client.set_connection_timeout(10);
  client.set_read_timeout(30);
  // The option wins over SSL_CERT_FILE; with neither set, httplib falls back to its default
  // certificate store.
  if (scheme == "https") {
    std::string ca = options.ca_cert;
    const char* env = std::getenv("SSL_CERT_FILE");
    if (ca.empty() && env != nullptr) ca = env;
    if (!ca.empty()) client.set_ca_cert_path(ca.c_str());
    client.enable_server_certificate_verification(true);
  }

  // The regions prove that the URL is an emulator and give the default region.
  auto regions = client.Get("/v1/regions", {{"Accept", "application/json"}});
  if (!regions) {
    return MakeError("cannot reach " + url + ": " + httplib::to_string(regions.error()));
  }
  Json region_list = Json::parse(regions->body, nullptr, false);
  // The object test has to come first, because indexing another JSON type by name throws. A
  // missing "regions" becomes null and fails the array test.
  if (regions->status != 200 || !region_list.is_object() || !region_list["regions"].is_array() ||
      region_list["regions"].empty()) {
    return MakeError(url + " does not answer like the emulator (GET /v1/regions gave " +
                     std::to_string(regions->status) + ")");
  }
  std::string region = options.region;
  bool known = false;
  // With no region asked for, the first one listed is taken and then matches itself. A given name
  // must equal one of the listed names.
  for (const Json& r : region_list["regions"]) {
    if (region.empty()) region = r.value("name", "");
    known = known || r.value("name", "") == region;
  }
  if (!known) return MakeError("the emulator has no region " + region);

  // One request asks for both token sets: the IAM tokens go into the host file and the UAA tokens
  // into the Cloud Foundry file.
  httplib::Params form = {{"grant_type", "password"},     {"username", options.user},
                          {"password", options.password}, {"response_type", "cloud_iam,uaa"},
                          {"uaa_client_id", "cf"},        {"uaa_client_secret", ""}};
  httplib::Headers headers = {{"Accept", "application/json"},
                              {"Authorization", "Basic " + Base64("cv:cv")}};
  auto answer = client.Post("/oidc/token", headers, form);
  if (!answer) {
    return MakeError("cannot reach " + url + ": " + httplib::to_string(answer.error()));
  }
  Json tokens = Json::parse(answer->body, nullptr, false);
  if (answer->status != 200 || !tokens.is_object() || !tokens["access_token"].is_string()) {
    return MakeError("the login was refused (" + std::to_string(answer->status) +
                     "): " + answer->body);
  }
  // Stored in front of the access token, so the host file holds a complete value such as "Bearer
  // abc".
  std::string type = tokens.value("token_type", "Bearer");

  std::string api = HostAPIEndpoint(url);
  std::string dir = options.home + "/.corvel";
  // The repository entry is only a default: a list already in the file is kept.
  Json repos = Json::array({Json{{"Name", "Corvel"}, {"URL", url}}});

  Json host;
  if (MaybeError err = ReadObject(dir + "/config.json", &host)) return err;
  // A third value of true sets `keep`. Endpoints, region, tokens and account must follow this
  // login, while the user's preferences stay as they were.
  host = Merge(
      host,
      {
          {"ConsoleEndpoint", url},
          {"Region", region},
          {"RegionID", "nuvari:yp:" + region},
          {"RegionType", "public"},
          {"IAMID", kIAMID},
          {"IAMToken", type + " " + tokens["access_token"].get<std::string>()},
          {"IAMRefreshToken", tokens.value("refresh_token", "")},
          {"Account", Json{{"GUID", kAccountID}, {"Name", kAccountName}, {"Owner", options.user}}},
          {"ResourceGroup", Json{{"GUID", kResourceGroupID},
                                 {"Name", "default"},
                                 {"State", "ACTIVE"},
                                 {"Default", true},
                                 {"QuotaID", ""}}},
          {"PluginRepos", repos, true},
          {"Locale", "", true},
          {"Trace", "", true},
          {"ColorEnabled", "", true},
          {"HTTPTimeout", 0, true},
          {"CLIInfoEndpoint", "", true},
          {"CheckCLIVersionDisabled", true, true},
          {"UsageStatsDisabled", true, true},
      });

  // This file is read before either host file is written, so a malformed one stops the login with
  // both unchanged.
  Json cf;
  if (MaybeError err = ReadObject(dir + "/.cf/config.json", &cf)) return err;
  // A file of another format version is read as empty by the host; it is replaced whole.
  if (cf.value("ConfigVersion", 0) != 3) cf = Json::object();
  Json quota = {{"name", "default"},           {"memory_limit", 10240},
                {"instance_memory_limit", -1}, {"total_routes", 1000},
                {"total_services", 100},       {"non_basic_services_allowed", true},
                {"app_instance_limit", -1}};
  // If the old content was dropped above, the members marked `keep` take the defaults given here.
  // The endpoints use the rewritten API address, not the plain URL.
  cf = Merge(
      cf,
      {
          {"ConfigVersion", 3},
          {"Target", api},
          {"APIVersion", "2.92.0"},
          {"AuthorizationEndpoint", api},
          {"LoggregatorEndpoint", "", true},
          {"DopplerEndpoint", "", true},
          {"UaaEndpoint", api},
          {"RoutingAPIEndpoint", "", true},
          {"AccessToken", "bearer " + tokens.value("uaa_token", "")},
          {"RefreshToken", tokens.value("uaa_refresh_token", "")},
          {"UAAOAuthClient", "cf"},
          {"UAAOAuthClientSecret", ""},
          {"SSHOAuthClient", "ssh-proxy", true},
          {"OrganizationFields",
           Json{{"GUID", kOrganizationGUID}, {"Name", "emulator-org"}, {"QuotaDefinition", quota}}},
          {"SpaceFields", Json{{"GUID", kSpaceGUID}, {"Name", "dev"}, {"AllowSSH", true}}},
          {"SSLDisabled", false},
          {"AsyncTimeout", 0, true},
          {"Trace", "", true},
          {"ColorEnabled", "", true},
          {"Locale", "", true},
          {"PluginRepos", Json::array({Json{{"Name", "CF-Community"}, {"URL", url}}}), true},
          {"MinCLIVersion", "", true},
          {"MinRecommendedCLIVersion", "", true},
      });

  JSONStyle indented;
  indented.indent = "  ";
  if (MaybeError err = WriteJSONFile(dir + "/config.json", host, indented)) return err;
  if (MaybeError err = WriteJSONFile(dir + "/.cf/config.json", cf, indented)) return err;
  std::string written = dir + "/config.json, " + dir + "/.cf/config.json";

  // This file is edited in place instead of merged, so members not named here stay as they are.
  if (options.plugin_settings) {
    std::string path = dir + "/plugins/tessaro/config.json";
    Json settings;
    if (MaybeError err = ReadObject(path, &settings)) return err;
    // As after `init --host URL`: the endpoint is kept on every run, plain HTTP included,
    // and the stored host endpoint means no new login is seen.
    settings["api-tq-endpoint"] = url;
    settings["api-version"] = "v1";
    // The value is the text "true", not a JSON boolean.
    settings["api-manual-init"] = "true";
    settings["api-cv-endpoint"] = api;
    settings["api-is-dedicated"] = "";
    // The chosen region is written to the host file only; one left in this file by an earlier run
    // is removed.
    settings.erase("region");
    JSONStyle sorted;
    sorted.indent = "  ";
    sorted.sort_keys = true;
    if (MaybeError err = WriteJSONFile(path, settings, sorted)) return err;
    written += ", " + path;
  }

  *report = "Logged in to " + url + " as " + options.user + "\nAccount: " + kAccountName + " (" +
            kAccountID + ")\nRegion: " + region + "\nWrote " + written + "\n";
  return std::nullopt;
}

}  // namespace tq::emulator
