// The login helper: logs in to a running emulator the way the host CLI does and writes the
// host's configuration files (and the plug-in's endpoint settings) under a home directory,
// so that the plug-in run with CORVEL_HOME set to it talks to the emulator at once.
#pragma once

#include <string>

#include "sdk/error.h"

namespace tq::emulator {

/// What `Login` needs.
struct LoginOptions {
  std::string home;     ///< the files go to home/.corvel
  std::string url;      ///< the emulator, e.g. "https://127.0.0.1:8790"
  std::string region;   ///< empty: the service's first region
  std::string ca_cert;  ///< CA file to trust for HTTPS; empty: SSL_CERT_FILE or the system's
  std::string user = "user@example.com";
  std::string password = "emulator";
  bool plugin_settings = true;  ///< also point the plug-in's own settings at the emulator
};

/// The host platform's API endpoint written for an emulator URL: the same URL with the
/// loopback host (127.0.0.1 or localhost) written as "api.localhost". The plug-in derives
/// its IAM token URL from this endpoint by turning the host's first label into "iam", which
/// gives "iam.localhost": a loopback name too (libcurl resolves every "*.localhost" name to
/// the loopback address, and the test certificate names it), so token refreshes reach the
/// emulator. From "127.0.0.1" the rewrite would give the unreachable "iam.0.0.1".
std::string HostAPIEndpoint(const std::string& url);

/// Logs in and writes home/.corvel/config.json, home/.corvel/.cf/config.json and (with
/// `plugin_settings`) home/.corvel/plugins/tessaro/config.json, keeping the other settings
/// those files already hold. `report` receives a short account of what was done.
MaybeError Login(const LoginOptions& options, std::string* report);

}  // namespace tq::emulator
