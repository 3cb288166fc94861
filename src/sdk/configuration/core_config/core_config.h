#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sdk/configuration/core_config/config_file.h"
#include "sdk/configuration/core_config/records.h"
#include "sdk/error.h"

namespace tq::sdk::configuration::core_config {

/// The questions the host configuration answers. Each loads its file on first use; a file
/// that cannot be read answers with the defaults, and `Load` tells why.
class Reader {
 public:
  virtual ~Reader() = default;

  /// Reads both files, once: a missing one is created with the defaults. The error of a
  /// file that cannot be read or created; the same error on every later call.
  virtual MaybeError Load() const = 0;

  /// "Target" of the Cloud Foundry file: the host platform's API endpoint.
  virtual std::string APIEndpoint() const = 0;
  /// Whether both "Target" and "APIVersion" are set.
  virtual bool HasAPIEndpoint() const = 0;
  /// "APIVersion".
  virtual std::string APIVersion() const = 0;
  /// "AuthorizationEndpoint".
  virtual std::string AuthenticationEndpoint() const = 0;
  /// "DopplerEndpoint".
  virtual std::string DopplerEndpoint() const = 0;
  /// "UaaEndpoint".
  virtual std::string UAAEndpoint() const = 0;
  /// The UAA access token with its type ("AccessToken").
  virtual std::string UAAToken() const = 0;
  /// The UAA refresh token ("RefreshToken").
  virtual std::string UAARefreshToken() const = 0;
  /// Whether a UAA access token is stored.
  virtual bool IsLoggedIn() const = 0;
  /// The "user_name" claim of the UAA access token.
  virtual std::string Username() const = 0;
  /// The "email" claim of the UAA access token.
  virtual std::string UserEmail() const = 0;
  /// The "user_id" claim of the UAA access token.
  virtual std::string UserGUID() const = 0;
  virtual core_config::OrganizationFields OrganizationFields() const = 0;
  virtual core_config::SpaceFields SpaceFields() const = 0;
  /// Whether the organisation's GUID and name are both set.
  virtual bool HasOrganization() const = 0;
  /// Whether the space's GUID and name are both set.
  virtual bool HasSpace() const = 0;
  /// "SSLDisabled".
  virtual bool IsSSLDisabled() const = 0;

  /// "ConsoleEndpoint" of the host file.
  virtual std::string ConsoleEndpoint() const = 0;
  /// The current region ("RegionID", "Region", "RegionType").
  virtual core_config::Region Region() const = 0;
  /// The cloud name derived from "RegionID" (see `CloudNameOf`).
  virtual std::string CloudName() const = 0;
  /// "RegionType".
  virtual std::string CloudType() const = 0;
  /// The IAM access token with its type ("IAMToken").
  virtual std::string IAMToken() const = 0;
  /// "IAMRefreshToken".
  virtual std::string IAMRefreshToken() const = 0;
  virtual core_config::Account Account() const = 0;
  /// The "ims" member of the "account" claim of the IAM token.
  virtual std::string IMSAccountID() const = 0;
  /// The current resource group.
  virtual core_config::ResourceGroup ResourceGroup() const = 0;
  /// "Locale" of the host file.
  virtual std::string Locale() const = 0;
  /// "Trace" of the host file.
  virtual std::string Trace() const = 0;
  /// "ColorEnabled" of the host file.
  virtual std::string ColorEnabled() const = 0;
  /// "HTTPTimeout".
  virtual int HTTPTimeout() const = 0;
  /// "CheckCLIVersionDisabled".
  virtual bool CheckCLIVersionDisabled() const = 0;
};

/// The host configuration with the writes the plug-in makes: renewed tokens. Each file is
/// read again and replaced in one step with only those members changed, so that it never
/// holds tokens of two renewals and keeps what the host wrote since it was loaded. A file
/// that could not be read is never written.
class ReadWriter : public Reader {
 public:
  /// "IAMToken" and "IAMRefreshToken" in the host file, then "AccessToken" and
  /// "RefreshToken" in the Cloud Foundry file; stops at the first file that fails.
  virtual MaybeError SetRenewedTokens(const std::string& iam, const std::string& iam_refresh,
                                      const std::string& uaa, const std::string& uaa_refresh) = 0;
  /// "AccessToken" and "RefreshToken" in the Cloud Foundry file.
  virtual MaybeError SetRenewedUAATokens(const std::string& uaa,
                                         const std::string& uaa_refresh) = 0;
};

/// The host configuration at its standard locations (`ConfigFilePath`,
/// `CFConfigFilePath`); nothing is read until the first question.
std::shared_ptr<ReadWriter> NewCoreConfig();

/// The host configuration over the given Cloud Foundry file and host file.
std::shared_ptr<ReadWriter> NewCoreConfigFromPath(const std::string& cf_config_path,
                                                  const std::string& cv_config_path);

}  // namespace tq::sdk::configuration::core_config
