// The control API for tests, below "/_emulator/": reset and seed the state, queue canned
// answers, read the recorded requests, change settings and the service clock, patch
// records, issue tokens. No real service uses that path.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "emulator/call.h"
#include "emulator/state.h"

namespace tq::emulator {

/// The path prefix of the control API.
inline constexpr char kControlPrefix[] = "_emulator";

/// A request as it was received.
struct RecordedRequest {
  int64_t time_ms = 0;
  std::string method;
  std::string target;   ///< path with query, as sent
  int client_port = 0;  ///< the client's port, which tells its connections apart
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// An answer queued for the next request that matches a method and a path.
struct CannedAnswer {
  std::string method;  ///< empty or "*" matches any method
  std::string path;    ///< compared with the path, or with path and query when it has a "?"
  int status = 0;      ///< 0: after the delay, the request is served normally
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int64_t delay_ms = 0;
  /// End the connection without an answer: "close" shuts it down, "reset" aborts it
  /// (TCP RST); empty answers.
  std::string fault;
  int times = 1;  ///< how many requests it answers
};

/// The traffic the control API inspects and steers.
struct Traffic {
  std::deque<RecordedRequest> recorded;
  std::vector<CannedAnswer> canned;
};

/// Records a request, dropping the oldest beyond `limit`.
void RecordRequest(Traffic* traffic, const httplib::Request& request, int64_t now_ms, size_t limit);

/// Takes the first canned answer that matches the request, if any.
bool TakeCannedAnswer(Traffic* traffic, const httplib::Request& request, CannedAnswer* out);

/// The control API's routes, relative to the prefix.
const std::vector<Route>& ControlRoutes();

/// Adds `count` ready clusters named `prefix`-00001... to `region`, each with `workers`
/// workers; returns how many were added.
int SeedClusters(State* state, const std::string& region, int count, int workers,
                 const std::string& prefix, bool paid, int64_t now_ms);

}  // namespace tq::emulator
