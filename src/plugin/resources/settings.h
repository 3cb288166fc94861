// Fixed settings of the plug-in: where the service, the plug-in repository and the
// documentation live, the keys of the plug-in's settings store, the reminder periods and
// the defaults of the command handlers.
#pragma once

#include <string>

namespace tq::plugin::resources {

/// The service's production API endpoint unless "TQ_PRODUCTION_ENDPOINT" replaces it.
inline constexpr char BuiltInProdOstrelEndpoint[] = "https://tessaro.cloud.nuvari.com";
/// The environment variable that replaces the service's production API endpoint, for
/// example with a local emulator.
inline constexpr char ProdOstrelEndpointEnv[] = "TQ_PRODUCTION_ENDPOINT";
/// The service's production API endpoint, the default of "api-tq-endpoint" and the one
/// `region-set` returns to: "TQ_PRODUCTION_ENDPOINT" when set and not empty (read once,
/// at start), else `BuiltInProdOstrelEndpoint`.
extern const std::string ProdOstrelEndpoint;
/// The service's staging API endpoint, the default for users logged in to staging.
inline constexpr char StageOstrelEndpoint[] = "https://tessaro.stage1.cloud.nuvari.com";
/// Part of the host's API endpoint when the user is logged in to the staging platform.
inline constexpr char StageAPIHostName[] = "api.stage1.cloud.nuvari.com";
/// The domain of the staging platform; a host API endpoint without it is production.
inline constexpr char StageDomain[] = "stage1.cloud.nuvari.com";

/// The path of the plug-in's listing in a plug-in repository.
inline constexpr char PluginListPath[] = "/cv/list/tessaro";
/// The plug-in's listing in the production plug-in repository.
inline constexpr char PluginEndpointDefault[] = "https://plugins.cloud.nuvari.com/cv/list/tessaro";
/// The plug-in's listing in the staging plug-in repository.
inline constexpr char PluginEndpointStage[] =
    "https://plugins.stage1.cloud.nuvari.com/cv/list/tessaro";

/// The service's documentation site.
inline constexpr char DocsHost[] = "https://docs.cloud.nuvari.com";
/// The documentation page on updating a cluster's master.
inline constexpr char ClusterReleaseNotesURL[] =
    "https://docs.cloud.nuvari.com/docs/containers/tq_cluster.html#tq_cluster_update";
/// The documentation page on updating worker nodes.
inline constexpr char WorkerReleaseNotesURL[] =
    "https://docs.cloud.nuvari.com/docs/containers/tq_cluster.html#tq_cluster_worker_update";

/// Keys of the plug-in's settings store. An environment variable named exactly like a key
/// overrides the stored value (`GetConfigWithDefault`).
///
/// The region sent in "X-Region"; default: the host's current region name.
inline constexpr char RegionKey[] = "region";
/// The service endpoint URL; default `ProdOstrelEndpoint`. Holding its own name, it marks
/// an endpoint whose validation failed.
inline constexpr char OstrelEndpointKey[] = "api-tq-endpoint";
/// The API version, first path element of every API URL; default `DefaultAPIVersion`.
inline constexpr char APIVersionKey[] = "api-version";
/// The host's API endpoint when the service endpoint was last validated.
inline constexpr char CVEndpointKey[] = "api-cv-endpoint";
/// "true" when the service endpoint was chosen with `init`, else "false".
inline constexpr char ManualInitKey[] = "api-manual-init";
/// The cached answer of the dedicated-account check: "true", "false" or "" (ask again).
inline constexpr char IsDedicatedKey[] = "api-is-dedicated";
/// The user's request to skip certificate validation (stored and shown, never applied).
inline constexpr char SkipSSLValidationKey[] = "api-skip-ssl-validation";
/// The newest plug-in version in the production and the staging repository.
inline constexpr char LatestProdVersionKey[] = "latest-prod-version";
inline constexpr char LatestStageVersionKey[] = "latest-stage-version";
/// When that version was looked up (RFC 3339).
inline constexpr char LatestProdVersionCheckedKey[] = "latest-prod-version-checked";
inline constexpr char LatestStageVersionCheckedKey[] = "latest-stage-version-checked";
/// When the user was last told about a newer version (RFC 3339, or empty).
inline constexpr char LatestProdVersionInformedKey[] = "latest-prod-version-informed";
inline constexpr char LatestStageVersionInformedKey[] = "latest-stage-version-informed";
/// The cached service messages, as compact JSON.
inline constexpr char UserMessagesKey[] = "user-messages";
/// When the message cache expires (RFC 3339).
inline constexpr char UserMessagesExpiresAtKey[] = "user-messages-expires-at";
/// When the messages were last shown (RFC 3339, or empty).
inline constexpr char UserMessagesPrintedAtKey[] = "user-messages-printed-at";

/// The API version when none is configured.
inline constexpr char DefaultAPIVersion[] = "v1";

/// The environment variable holding the resource time-out in whole seconds.
inline constexpr char ResourceTimeoutEnv[] = "CORVEL_TQ_TIMEOUT";
/// The resource time-out when the variable is unset, empty or not a whole number.
inline constexpr int DefaultResourceTimeout = 30;
/// The environment variable with the number of retries of a failed exchange.
inline constexpr char RetriesEnv[] = "CORVEL_TQ_RETRIES";
/// The number of retries when "CORVEL_TQ_RETRIES" is unset or unreadable.
inline constexpr int DefaultRetries = 2;
/// The environment variable with the longest wait of `--wait`, in whole seconds.
inline constexpr char WaitTimeoutEnv[] = "CORVEL_TQ_WAIT_TIMEOUT";
/// The longest wait when "CORVEL_TQ_WAIT_TIMEOUT" is unset or unreadable: an hour.
inline constexpr int DefaultWaitTimeout = 3600;

/// Age in seconds below which the cached latest plug-in version is used as it is.
inline constexpr int LatestVersionCheckThresh = 21600;
/// Minimum seconds between two update reminders.
inline constexpr int LatestVersionInformThresh = 21600;
/// Minimum seconds between two showings of unchanged user messages.
inline constexpr int UserMessagePrintPeriod = 43200;
/// Lifetime in seconds of the cached user messages.
inline constexpr int UserMessagesCacheExpiresPeriod = 300;

/// The machine type of new workers when none is given.
inline constexpr char DefaultMachineType[] = "free";
/// The hardware isolation of new workers when none is given.
inline constexpr char DefaultHardwareIsolation[] = "shared";
/// The number of workers of a new cluster or worker pool when none is given.
inline constexpr int DefaultWorkerNum = 1;
/// The level a new webhook is notified at when none is given.
inline constexpr char DefaultWebhookLevel[] = "Warning";

}  // namespace tq::plugin::resources
