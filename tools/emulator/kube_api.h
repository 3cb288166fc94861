// The Kubernetes API of the emulated clusters, on a listener of its own: each cluster's
// master is "<base>/clusters/<cluster ID>". It answers what kubectl needs for `version` and
// for listing nodes (the cluster's workers), namespaces and pods, and lets in only the
// cluster's administrator certificate or the ID token of its plain configuration.
#pragma once

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_OPENSSL_SUPPORT
#endif
#include <httplib.h>

#include <cstdint>
#include <string>

#include "emulator/state.h"

namespace tq::emulator {

/// The master URL of the cluster `cluster_id` below the Kubernetes API's base URL.
std::string KubeServerURL(const std::string& kube_base_url, const std::string& cluster_id);

/// Makes the TLS listener of the Kubernetes API ask every client for a certificate without
/// requiring one; which certificates count is decided per request by `ServeKubeAPI`.
void RequestClientCertificates(httplib::SSLServer* server);

/// Answers one request of the Kubernetes API at the service time `now_ms`.
void ServeKubeAPI(State& state, const httplib::Request& request, httplib::Response& response,
                  int64_t now_ms);

/// Kubernetes' short form of a duration, as in the AGE column: "45s", "3m20s", "5h",
/// "12d", "2y30d".
std::string KubeAge(int64_t seconds);

}  // namespace tq::emulator
