#include "emulator/control.h"

#include <algorithm>
#include <cstdio>

#include "emulator/faults.h"
#include "emulator/kube_api.h"
#include "emulator/service_api.h"
#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

// The request path without its query, as sent (not decoded).
std::string RawPath(const httplib::Request& request) {
  return request.target.substr(0, request.target.find('?'));
}

// An empty method or "*" accepts any method; otherwise the comparison is exact, so "get" does not
// match "GET".
bool Matches(const CannedAnswer& answer, const httplib::Request& request) {
  if (!answer.method.empty() && answer.method != "*" && answer.method != request.method) {
    return false;
  }
  // A path with a query must equal the whole target as sent, parameter order and escapes included.
  // Without one, the request's query is ignored and either the library's path or the raw one may
  // match: "/a" matches a request for "/a?x=1", but "/a?x=1" does not match one for "/a?x=2".
  if (answer.path.find('?') != std::string::npos) return answer.path == request.target;
  return answer.path == request.path || answer.path == RawPath(request);
}

Json HeadersToJSON(const std::vector<std::pair<std::string, std::string>>& headers) {
  Json out = Json::object();
  for (const auto& [name, value] : headers) {
    // A JSON object holds a name once, so repeated headers are joined: "a" and "b" under one name
    // become "a, b". Names are compared exactly here, and two spellings that differ in case stay
    // separate entries.
    auto it = out.find(name);
    if (it == out.end()) {
      out[name] = value;
    } else {
      *it = it->get<std::string>() + ", " + value;
    }
  }
  return out;
}

Json CannedToJSON(const CannedAnswer& a) {
  return Json{{"method", a.method}, {"path", a.path},
              {"status", a.status}, {"headers", HeadersToJSON(a.headers)},
              {"body", a.body},     {"delayMs", a.delay_ms},
              {"fault", a.fault},   {"times", a.times}};
}

bool CannedFromJSON(Call& call, const Json& j, CannedAnswer* out) {
  if (MaybeError err = CannedAnswerFromJSON(j, out)) {
    SendError(call, 400, kCodeBadBody, err->message);
    return false;
  }
  return true;
}

// A cluster by ID in any region, or by name in `region` (any region when empty).
ClusterEntry* AnyCluster(Call& call, const std::string& name_or_id) {
  // Regions are tried in the order of Regions(), so a name used in two of them finds the first
  // unless the query names the region. An unknown region in the query skips every entry and ends
  // in the same 404 as an unknown cluster.
  std::string region = QueryValue(call, "region");
  for (const RegionInfo& r : Regions()) {
    if (!region.empty() && r.name != region) continue;
    if (ClusterEntry* c = FindCluster(&call.state, r.name, name_or_id)) return c;
  }
  SendError(call, 404, kCodeClusterNotFound, "No cluster " + name_or_id + ".");
  return nullptr;
}

Json SettingsToJSON(const Settings& s) {
  return Json{{"readyDelaySeconds", static_cast<double>(s.ready_delay_ms) / 1000},
              {"durations", ChangeDurationsToJSON(s.change_ms, s.ready_delay_ms)},
              {"tokenLifetimeSeconds", s.token_lifetime_s},
              {"pluginVersions", s.plugin_versions},
              {"clockOffsetSeconds", static_cast<double>(s.clock_offset_ms) / 1000},
              {"maxRecorded", s.max_recorded}};
}

void Reset(Call& call) {
  ResetData(&call.state);
  // ResetData gets only the state, so the recorded requests and canned answers have to be cleared
  // here.
  call.traffic->recorded.clear();
  call.traffic->canned.clear();
  call.changed = true;
  SendEmpty(call, 204);
}

void Seed(Call& call) {
  Json body = Json::object();
  if (!call.request.body.empty() && !ParseBody(call, &body)) return;
  std::string region = body.value("region", Regions().front().name);
  if (FindRegion(region) == nullptr) {
    SendError(call, 400, kCodeRegion, "No region " + region + ".");
    return;
  }
  int count = body.value("clusters", 0);
  int workers = body.value("workers", 1);
  if (count < 0 || count > 100000 || workers < 0 || workers > 10000) {
    SendError(call, 400, kCodeInvalid, "\"clusters\" must be 0 to 100000, \"workers\" 0 to 10000.");
    return;
  }
  int added = SeedClusters(&call.state, region, count, workers,
                           body.value("prefix", std::string("cluster")), body.value("paid", true),
                           call.now_ms);
  call.changed = true;
  SendJSON(call, 201, Json{{"created", added}, {"region", region}});
}

void GetState(Call& call) {
  SendJSON(call, 200, StateToJSON(call.state));
}

void GetSettings(Call& call) {
  SendJSON(call, 200, SettingsToJSON(call.state.settings));
}

void PutSettings(Call& call) {
  Json body;
  if (!ParseBody(call, &body)) return;
  Settings s = call.state.settings;
  try {
    if (body.contains("readyDelaySeconds")) {
      s.ready_delay_ms = static_cast<int64_t>(body["readyDelaySeconds"].get<double>() * 1000);
    }
    if (body.contains("tokenLifetimeSeconds")) {
      s.token_lifetime_s = body["tokenLifetimeSeconds"].get<int64_t>();
    }
    if (body.contains("pluginVersions")) {
      s.plugin_versions = body["pluginVersions"].get<std::vector<std::string>>();
    }
    if (body.contains("latestVersion")) {
      std::string latest = body["latestVersion"].get<std::string>();
      if (s.plugin_versions.empty() || s.plugin_versions.back() != latest) {
        s.plugin_versions.push_back(latest);
      }
    }
    if (body.contains("clockOffsetSeconds")) {
      s.clock_offset_ms = static_cast<int64_t>(body["clockOffsetSeconds"].get<double>() * 1000);
    }
    if (body.contains("maxRecorded")) s.max_recorded = body["maxRecorded"].get<size_t>();
    if (body.contains("durations")) {
      if (MaybeError err = ChangeDurationsFromJSON(body["durations"], &s.change_ms)) {
        SendError(call, 400, kCodeBadBody, "Bad settings: " + err->message + ".");
        return;
      }
    }
  } catch (const Json::exception& e) {
    SendError(call, 400, kCodeBadBody, std::string("Bad settings: ") + e.what());
    return;
  }
  if (s.ready_delay_ms < 0) {
    SendError(call, 400, kCodeBadBody, "\"readyDelaySeconds\" must not be negative.");
    return;
  }
  call.state.settings = s;
  SendJSON(call, 200, SettingsToJSON(s));
}

void Advance(Call& call) {
  Json body;
  if (!ParseBody(call, &body)) return;
  auto seconds = body.find("seconds");
  if (seconds == body.end() || !seconds->is_number() || seconds->get<double>() < 0) {
    SendError(call, 400, kCodeBadBody, "\"seconds\" must be a number of at least 0.");
    return;
  }
  // Steps add up: 1.5 seconds adds 1500 ms to whatever offset is already set, whereas PutSettings
  // replaces the offset. Negative steps are refused above, so this route cannot turn the clock
  // back.
  call.state.settings.clock_offset_ms += static_cast<int64_t>(seconds->get<double>() * 1000);
  // The time is computed afresh because `call.now_ms` was set before the offset grew; settling
  // with it would miss the changes that fall due within the step.
  Settle(&call.state, ServiceNow(call.state));
  call.changed = true;
  SendJSON(call, 200, SettingsToJSON(call.state.settings));
}

void QueueAnswers(Call& call) {
  Json body;
  if (!ParseBody(call, &body)) return;
  std::vector<CannedAnswer> answers;
  // A single object is wrapped in an array, so one answer and a list of answers take the same
  // path.
  for (const Json& j : body.is_array() ? body : Json::array({body})) {
    CannedAnswer a;
    if (!CannedFromJSON(call, j, &a)) return;
    answers.push_back(std::move(a));
  }
  // Queued only once all of them have been decoded: if the third of three is bad, the first two
  // are not queued either. Their order is kept, which matters because TakeCannedAnswer picks the
  // first match.
  for (CannedAnswer& a : answers) call.traffic->canned.push_back(std::move(a));
  SendJSON(call, 201, Json{{"queued", answers.size()}});
}

void ListAnswers(Call& call) {
  Json list = Json::array();
  for (const CannedAnswer& a : call.traffic->canned) list.push_back(CannedToJSON(a));
  SendJSON(call, 200, list);
}

void ClearAnswers(Call& call) {
  call.traffic->canned.clear();
  SendEmpty(call, 204);
}

void ListRequests(Call& call) {
  std::string prefix = QueryValue(call, "path");
  Json list = Json::array();
  for (const RecordedRequest& r : call.traffic->recorded) {
    // rfind with position 0 can match only at the start, which makes this a prefix test. It runs
    // on the target as sent, so the prefix may reach into the query but must use the same escapes.
    if (!prefix.empty() && r.target.rfind(prefix, 0) != 0) continue;
    list.push_back(Json{{"time", r.time_ms},
                        {"method", r.method},
                        {"path", r.target},
                        {"clientPort", r.client_port},
                        {"headers", HeadersToJSON(r.headers)},
                        {"body", r.body}});
  }
  SendJSON(call, 200, Json{{"requests", std::move(list)}});
}

void ClearRequests(Call& call) {
  call.traffic->recorded.clear();
  SendEmpty(call, 204);
}

// Merges the body into a record's JSON and decodes the result back.
template <typename Record>
bool Patch(Call& call, Record* record, std::initializer_list<const char*> fixed, Json* patch) {
  Json& body = *patch;
  if (!ParseBody(call, &body)) return false;
  if (!body.is_object()) {
    SendError(call, 400, kCodeBadBody, "The patch must be a JSON object.");
    return false;
  }
  // The fixed keys are refused even when their value would not change. The check comes before the
  // merge, so the record is still untouched.
  for (const char* key : fixed) {
    if (body.contains(key)) {
      SendError(call, 400, kCodeBadBody, std::string("\"") + key + "\" cannot be patched.");
      return false;
    }
  }
  Json merged = model::ToJSON(*record);
  // By the rules of JSON merge patch, nested objects are merged, arrays are replaced as a whole,
  // and a null removes the key before the record is decoded again.
  merged.merge_patch(body);
  // Decoding into a fresh record keeps the old one intact if FromJSON fails. On success the whole
  // record is replaced, so a field that does not survive the trip through JSON is lost unless the
  // caller restores it, as PatchCluster does.
  Record next;
  if (MaybeError err = model::FromJSON(merged, &next)) {
    SendError(call, 400, kCodeBadBody, err->message);
    return false;
  }
  *record = std::move(next);
  return true;
}

void PatchCluster(Call& call) {
  ClusterEntry* cluster = AnyCluster(call, call.params[0]);
  if (cluster == nullptr) return;
  model::Cluster keep = cluster->record;
  Json patch;
  if (!Patch(call, &cluster->record, {"id", "name", "region"}, &patch)) return;
  cluster->record.ca_cert = keep.ca_cert;
  cluster->record.admin_cert = keep.admin_cert;
  cluster->record.admin_key = keep.admin_key;
  cluster->listing_json.clear();
  // A state set by hand is not overtaken by a pending change.
  if (patch.contains("state")) cluster->next = Transition{};
  // The record has no status text; the cluster keeps one of its own.
  if (patch.contains("status") && patch["status"].is_string())
    cluster->status = patch["status"].get<std::string>();
  call.changed = true;
  SendJSON(call, 200, model::ToJSON(cluster->record));
}

void PatchWorker(Call& call) {
  // The route gives only a worker ID, so the clusters of all regions are searched and the first
  // worker with that ID is patched.
  for (auto& [seq, cluster] : call.state.clusters) {
    for (WorkerEntry& w : cluster.workers) {
      if (w.record.id != call.params[0]) continue;
      Json patch;
      if (!Patch(call, &w.record, {"id"}, &patch)) return;
      if (patch.contains("state")) w.next = Transition{};
      // The worker's cluster carries the cached listing text, so a worker patch has to drop it as
      // well.
      cluster.listing_json.clear();
      call.changed = true;
      SendJSON(call, 200, model::ToJSON(w.record));
      return;
    }
  }
  SendError(call, 404, kCodeWorkerNotFound, "No worker " + call.params[0] + ".");
}

void PlanFailures(Call& call) {
  Json body;
  if (!ParseBody(call, &body)) return;
  std::vector<PlannedFailure> plans;
  for (const Json& j : body.is_array() ? body : Json::array({body})) {
    PlannedFailure plan;
    try {
      if (j.is_object()) {
        plan.cluster = j.value("cluster", std::string());
        plan.worker = j.value("worker", std::string());
        plan.state = j.value("state", std::string());
        plan.status = j.value("status", std::string());
      }
    } catch (const Json::exception& e) {
      SendError(call, 400, kCodeBadBody, std::string("Bad failure: ") + e.what());
      return;
    }
    if (plan.state.empty() || (plan.cluster.empty() && plan.worker.empty())) {
      SendError(call, 400, kCodeBadBody,
                "A failure needs a \"state\" and a \"cluster\" or a \"worker\".");
      return;
    }
    plans.push_back(std::move(plan));
  }
  for (PlannedFailure& plan : plans) call.state.failures.push_back(std::move(plan));
  SendJSON(call, 201, Json{{"planned", plans.size()}});
}

void PutMessages(Call& call) {
  std::vector<model::UserMessage> messages;
  if (!DecodeBody(call, &messages)) return;
  std::string region = QueryValue(call, "region");
  // Without "region" in the query the list replaces the general messages, otherwise those of that
  // one region. Neither case merges with what was there, so an empty array clears the list.
  if (region.empty()) {
    call.state.messages = std::move(messages);
  } else {
    const RegionInfo* info = FindRegion(region);
    if (info == nullptr) {
      SendError(call, 400, kCodeRegion, "No region " + region + ".");
      return;
    }
    call.state.region_messages[info->name] = std::move(messages);
  }
  call.changed = true;
  // The answer is built from the stored list because `messages` has been moved from. The second
  // FindRegion cannot return null: an unknown region has already returned above.
  SendJSON(call, 200,
           ListJSON(region.empty() ? call.state.messages
                                   : call.state.region_messages[FindRegion(region)->name]));
}

void PutKubeVersions(Call& call) {
  model::KubeVersions versions;
  if (!DecodeBody(call, &versions)) return;
  // Neither zero nor two defaults are accepted, and an empty list fails as well, since its count
  // is 0.
  if (std::count_if(versions.begin(), versions.end(),
                    [](const model::KubeVersion& v) { return v.is_default; }) != 1) {
    SendError(call, 400, kCodeBadBody, "Exactly one version must be the default.");
    return;
  }
  call.state.kube_versions = std::move(versions);
  call.changed = true;
  SendJSON(call, 200, ListJSON(call.state.kube_versions));
}

void PutDedicated(Call& call) {
  Json body;
  if (!ParseBody(call, &body)) return;
  // Starts from a fresh value rather than the current one: a field left out of the body goes back
  // to its default and does not keep what an earlier PUT set. A body that is not an object makes
  // value() throw and ends in the 400 below.
  Dedicated d;
  d.enabled = true;
  try {
    d.domain = body.value("domain", std::string("dedicated.emulator.invalid"));
    d.dns_ip = body.value("dnsIp", std::string("10.0.80.11"));
    if (body.contains("dnsservers")) {
      for (const auto& [name, list] : body["dnsservers"].items()) {
        d.dns_servers[name] = list.get<std::vector<std::string>>();
      }
    }
    d.datacenters = body.value("datacenters", std::vector<std::string>{"dal10"});
  } catch (const Json::exception& e) {
    SendError(call, 400, kCodeBadBody, std::string("Bad dedicated settings: ") + e.what());
    return;
  }
  call.state.dedicated = std::move(d);
  call.changed = true;
  SendEmpty(call, 204);
}

void DeleteDedicated(Call& call) {
  // A default-constructed value drops the domain, DNS servers and data centers of an earlier PUT
  // together.
  call.state.dedicated = Dedicated{};
  call.changed = true;
  SendEmpty(call, 204);
}

void IssueTokensForTest(Call& call) {
  Json body = Json::object();
  if (!call.request.body.empty() && !ParseBody(call, &body)) return;
  int64_t lifetime = call.state.settings.token_lifetime_s;
  auto given = body.find("expiresIn");
  if (given != body.end()) {
    // The test looks at the JSON type, not the value: 3600 passes, while 3600.0 and "3600" are
    // refused. Without "expiresIn" the lifetime from the settings applies.
    if (!given->is_number_integer()) {
      SendError(call, 400, kCodeBadBody, "\"expiresIn\" must be a whole number of seconds.");
      return;
    }
    lifetime = given->get<int64_t>();
  }
  IssuedTokens tokens = IssueTokens(&call.state, lifetime);
  call.changed = true;
  SendJSON(call, 200, IAMTokenAnswer(tokens, lifetime));
}

}  // namespace

void RecordRequest(Traffic* traffic, const httplib::Request& request, int64_t now_ms,
                   size_t limit) {
  // Needed before the push: with a limit of 0 nothing new is recorded, but requests recorded
  // earlier stay until they are cleared. Otherwise the oldest entries are dropped after the push
  // until `limit` remain, so a lowered limit takes effect with the next recorded request.
  if (limit == 0) return;
  RecordedRequest r;
  r.time_ms = now_ms;
  r.method = request.method;
  r.target = request.target;
  r.client_port = request.remote_port;
  for (const auto& [name, value] : request.headers) {
    // Headers the HTTP library adds itself about the peer are not the client's.
    if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
        name == "LOCAL_PORT") {
      continue;
    }
    r.headers.emplace_back(name, value);
  }
  r.body = request.body;
  traffic->recorded.push_back(std::move(r));
  while (traffic->recorded.size() > limit) traffic->recorded.pop_front();
}

bool TakeCannedAnswer(Traffic* traffic, const httplib::Request& request, CannedAnswer* out) {
  // The first match in queue order wins, so an earlier answer for the same request is used up
  // before a later one gets its turn.
  for (auto it = traffic->canned.begin(); it != traffic->canned.end(); ++it) {
    if (!Matches(*it, request)) continue;
    *out = *it;
    // `out` was copied before the count goes down, so it shows the uses left including this one.
    // With "times" 2 the first call leaves 1 and the second reaches 0 and erases the entry; `it`
    // is invalid then, hence the immediate return.
    if (--it->times <= 0) traffic->canned.erase(it);
    return true;
  }
  return false;
}

int SeedClusters(State* state, const std::string& region, int count, int workers,
                 const std::string& prefix, bool paid, int64_t now_ms) {
  const RegionInfo* info = FindRegion(region);
  const std::string& dc = info->datacenters.front();
  std::string private_vlan, public_vlan;
  for (const model::VLAN& v : state->vlans) {
    if (v.properties.location != dc) continue;
    (v.type == "private" ? private_vlan : public_vlan) = v.id;
  }
  model::KubeVersion version = DefaultKubeVersion(*state);
  std::string created = FormatServiceTime(now_ms);
  int added = 0;
  for (int n = 1; added < count; ++n) {
    char name[128];
    std::snprintf(name, sizeof name, "%s-%05d", prefix.c_str(), n);
    if (FindCluster(state, region, name) != nullptr) continue;
    ClusterEntry entry;
    model::Cluster& c = entry.record;
    c.id = RandomHex(16);
    c.name = name;
    c.region = region;
    c.data_center = dc;
    c.location = info->metro;
    c.server_url = KubeServerURL(state->settings.kube_url, c.id);
    c.state = "normal";
    c.created_date = created;
    c.modified_date = created;
    c.is_paid = paid;
    c.master_version = MasterVersionText(version);
    c.target_version = model::ToString(version);
    if (paid) {
      c.ingress_hostname = c.name + "." + region + ".tq.emulator.invalid";
      c.ingress_secret_name = c.name;
    }
    entry.machine_type = paid ? "b2c.4x16" : "free";
    entry.isolation = "public";
    if (paid) {
      entry.private_vlan = private_vlan;
      entry.public_vlan = public_vlan;
    }
    ClusterEntry* cluster = AddCluster(state, std::move(entry));
    if (paid) {
      for (const char* type : {"private", "public"}) {
        model::ALBConfig alb;
        alb.alb_id = std::string(type) + "-cr" + cluster->record.id + "-alb1";
        alb.cluster_id = cluster->record.id;
        alb.alb_type = type;
        alb.enable = std::string(type) == "public";
        alb.state = alb.enable ? "enabled" : "disabled";
        alb.created_date = created;
        alb.num_of_instances = "2";
        alb.location = dc;
        cluster->albs.push_back(alb);
      }
    }
    model::WorkerConfig config;
    config.machine_type = cluster->machine_type;
    config.private_vlan = cluster->private_vlan;
    config.public_vlan = cluster->public_vlan;
    config.isolation = "public";
    AddWorkers(state, cluster, paid ? workers : std::min(workers, 1), config, now_ms, true);
    ListingJSON(cluster);  // seeded accounts are for listing: encode them now
    ++added;
  }
  return added;
}

const std::vector<Route>& ControlRoutes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "reset", Access::kPublic, Reset},
      {"POST", "seed", Access::kPublic, Seed},
      {"GET", "state", Access::kPublic, GetState},
      {"GET", "settings", Access::kPublic, GetSettings},
      {"PUT", "settings", Access::kPublic, PutSettings},
      {"POST", "advance", Access::kPublic, Advance},
      {"POST", "answers", Access::kPublic, QueueAnswers},
      {"GET", "answers", Access::kPublic, ListAnswers},
      {"DELETE", "answers", Access::kPublic, ClearAnswers},
      {"GET", "requests", Access::kPublic, ListRequests},
      {"DELETE", "requests", Access::kPublic, ClearRequests},
      {"PATCH", "clusters/{}", Access::kPublic, PatchCluster},
      {"PATCH", "workers/{}", Access::kPublic, PatchWorker},
      {"POST", "failures", Access::kPublic, PlanFailures},
      {"PUT", "messages", Access::kPublic, PutMessages},
      {"PUT", "kube-versions", Access::kPublic, PutKubeVersions},
      {"PUT", "dedicated", Access::kPublic, PutDedicated},
      {"DELETE", "dedicated", Access::kPublic, DeleteDedicated},
      {"POST", "tokens", Access::kPublic, IssueTokensForTest},
  };
  return kRoutes;
}

}  // namespace tq::emulator
