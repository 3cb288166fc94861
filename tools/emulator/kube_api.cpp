#include "emulator/kube_api.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "emulator/call.h"
#include "emulator/openssl_handles.h"
#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

// One object of the API as the lists and the tables show it.
struct KubeObject {
  std::string name;
  std::string namespace_name;  // empty for cluster-wide objects
  Json object;                 // the whole object, without kind and apiVersion
  Json cells;                  // its row of the table
};

// A resource kind of the core group, "v1".
struct KubeResource {
  const char* plural;
  const char* singular;
  const char* kind;
  bool namespaced;
  const char* short_name;
  std::vector<KubeObject> (*objects)(const ClusterEntry& cluster, int64_t now_ms);
  Json (*columns)();
};

// Every client is asked for a certificate and every one is taken at the handshake: one that
// is not the cluster's is refused per request, with the API's own answer.
int TakeAnyCertificate(int, X509_STORE_CTX*) {
  return 1;
}

// Whether the connection's client certificate was issued by the cluster's authority (the
// handshake proved that the client holds its key).
bool HasClusterCertificate(const httplib::Request& request, const model::Cluster& cluster) {
  if (request.ssl == nullptr || cluster.ca_cert.empty()) return false;
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
  CertPtr peer(SSL_get1_peer_certificate(request.ssl));
#else
  CertPtr peer(SSL_get_peer_certificate(request.ssl));
#endif
  if (!peer) return false;
  BioPtr bio(BIO_new_mem_buf(cluster.ca_cert.data(), static_cast<int>(cluster.ca_cert.size())));
  CertPtr ca(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
  StorePtr store(X509_STORE_new());
  StoreContextPtr context(X509_STORE_CTX_new());
  if (!ca || !store || !context || X509_STORE_add_cert(store.get(), ca.get()) != 1 ||
      X509_STORE_CTX_init(context.get(), store.get(), peer.get(), nullptr) != 1) {
    return false;
  }
  return X509_verify_cert(context.get()) == 1;
}

// Whether the request carries an unexpired ID token issued for this cluster.
bool HasClusterToken(const State& state, const httplib::Request& request,
                     const model::Cluster& cluster, int64_t now_ms) {
  const std::string header = request.get_header_value("Authorization");
  const std::string bearer = "Bearer ";
  if (header.compare(0, bearer.size(), bearer) != 0) return false;
  Json claims;
  if (!VerifyJWT(std::string_view(header).substr(bearer.size()), state.signing_key, &claims)) {
    return false;
  }
  return claims.value("token_use", "") == "kube" && claims.value("cluster", "") == cluster.id &&
         claims.contains("exp") && claims["exp"].is_number() &&
         claims["exp"].get<int64_t>() > now_ms / 1000;
}

void SendKubeJSON(httplib::Response& response, int status, const Json& body) {
  response.status = status;
  response.set_content(EncodeJSON(body), "application/json");
}

void SendStatus(httplib::Response& response, int code, const std::string& reason,
                const std::string& message) {
  SendKubeJSON(response, code,
               Json{{"kind", "Status"},
                    {"apiVersion", "v1"},
                    {"metadata", Json::object()},
                    {"status", "Failure"},
                    {"message", message},
                    {"reason", reason},
                    {"code", code}});
}

// The service writes times as "2018-02-01T10:15:00+0000", in UTC.
int64_t ServiceTimeSeconds(const std::string& text, int64_t fallback) {
  std::tm tm{};
  if (sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
             &tm.tm_min, &tm.tm_sec) != 6) {
    return fallback;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<int64_t>(timegm(&tm));
}

// Five letters and digits that stay the same for the same text, as in generated pod names.
std::string ShortHash(const std::string& text) {
  uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  static constexpr char kAlphabet[] = "bcdfghjklmnpqrstvwxz2456789";
  std::string out;
  for (int i = 0; i < 5; ++i) {
    out += kAlphabet[h % (sizeof kAlphabet - 1)];
    h /= sizeof kAlphabet - 1;
  }
  return out;
}

Json Metadata(const std::string& name, const std::string& namespace_name, int64_t created) {
  Json metadata = {{"name", name},
                   {"uid", ShortHash(name + namespace_name) + ShortHash(namespace_name + name)},
                   {"resourceVersion", "1"},
                   {"creationTimestamp", FormatRFC3339(created)}};
  if (!namespace_name.empty()) metadata["namespace"] = namespace_name;
  return metadata;
}

Json Column(const char* name, const char* format, int priority = 0) {
  return Json{{"name", name},
              {"type", "string"},
              {"format", format},
              {"description", ""},
              {"priority", priority}};
}

std::string Age(int64_t created, int64_t now_ms) {
  return KubeAge(now_ms / 1000 - created);
}

int64_t CreatedSeconds(const ClusterEntry& cluster, int64_t now_ms) {
  return ServiceTimeSeconds(cluster.record.created_date, now_ms / 1000);
}

Json NodeColumns() {
  return Json::array({Column("Name", "name"), Column("Status", ""), Column("Roles", ""),
                      Column("Age", ""), Column("Version", ""), Column("Internal-IP", "", 1),
                      Column("External-IP", "", 1)});
}

std::vector<KubeObject> Nodes(const ClusterEntry& cluster, int64_t now_ms) {
  std::vector<KubeObject> out;
  const int64_t created = CreatedSeconds(cluster, now_ms);
  for (const WorkerEntry& entry : cluster.workers) {
    const model::Worker& w = entry.record;
    const bool ready = w.state == "normal";
    const std::string version = "v" + w.worker_version;
    Json addresses = Json::array({{{"type", "InternalIP"}, {"address", w.private_ip}}});
    if (!w.public_ip.empty())
      addresses.push_back({{"type", "ExternalIP"}, {"address", w.public_ip}});
    addresses.push_back({{"type", "Hostname"}, {"address", w.id}});
    Json metadata = Metadata(w.id, "", created);
    metadata["labels"] = {{"kubernetes.io/hostname", w.id},
                          {"kubernetes.io/os", "linux"},
                          {"node.kubernetes.io/instance-type", w.machine_type}};
    Json object = {
        {"metadata", metadata},
        {"spec", Json::object()},
        {"status",
         {{"conditions",
           Json::array({{{"type", "Ready"},
                         {"status", ready ? "True" : "False"},
                         {"reason", ready ? "KubeletReady" : "KubeletNotReady"},
                         {"message", ready ? "kubelet is posting ready status" : w.status}}})},
          {"addresses", addresses},
          {"nodeInfo",
           {{"kubeletVersion", version},
            {"kubeProxyVersion", version},
            {"operatingSystem", "linux"},
            {"architecture", "amd64"},
            {"osImage", "Tessaro emulator"}}}}}};
    Json cells = {w.id,
                  ready ? "Ready" : "NotReady",
                  "<none>",
                  Age(created, now_ms),
                  version,
                  w.private_ip,
                  w.public_ip.empty() ? "<none>" : w.public_ip};
    out.push_back({w.id, "", std::move(object), std::move(cells)});
  }
  return out;
}

Json NamespaceColumns() {
  return Json::array({Column("Name", "name"), Column("Status", ""), Column("Age", "")});
}

std::vector<KubeObject> Namespaces(const ClusterEntry& cluster, int64_t now_ms) {
  std::vector<KubeObject> out;
  const int64_t created = CreatedSeconds(cluster, now_ms);
  for (const char* name : {"default", "kube-node-lease", "kube-public", "kube-system"}) {
    Json object = {{"metadata", Metadata(name, "", created)},
                   {"spec", {{"finalizers", {"kubernetes"}}}},
                   {"status", {{"phase", "Active"}}}};
    out.push_back({name, "", std::move(object), Json{name, "Active", Age(created, now_ms)}});
  }
  return out;
}

Json PodColumns() {
  return Json::array({Column("Name", "name"), Column("Ready", ""), Column("Status", ""),
                      Column("Restarts", ""), Column("Age", ""), Column("IP", "", 1),
                      Column("Node", "", 1)});
}

// The system pods every cluster runs: a network agent on each worker and the cluster's
// DNS on the first one.
std::vector<KubeObject> Pods(const ClusterEntry& cluster, int64_t now_ms) {
  std::vector<KubeObject> out;
  const int64_t created = CreatedSeconds(cluster, now_ms);
  auto add = [&](const std::string& name, const WorkerEntry& worker) {
    const bool running = worker.record.state == "normal";
    const std::string phase = running ? "Running" : "Pending";
    Json object = {{"metadata", Metadata(name, "kube-system", created)},
                   {"spec", {{"nodeName", worker.record.id}}},
                   {"status", {{"phase", phase}, {"podIP", worker.record.private_ip}}}};
    Json cells = {name,
                  running ? "1/1" : "0/1",
                  phase,
                  0,
                  Age(created, now_ms),
                  worker.record.private_ip,
                  worker.record.id};
    out.push_back({name, "kube-system", std::move(object), std::move(cells)});
  };
  if (!cluster.workers.empty()) {
    add("coredns-" + ShortHash(cluster.record.id) + ShortHash(cluster.record.name) + "-" +
            ShortHash(cluster.workers.front().record.id),
        cluster.workers.front());
  }
  for (const WorkerEntry& worker : cluster.workers) {
    add("calico-node-" + ShortHash(worker.record.id), worker);
  }
  return out;
}

const KubeResource kResources[] = {
    {"namespaces", "namespace", "Namespace", false, "ns", Namespaces, NamespaceColumns},
    {"nodes", "node", "Node", false, "no", Nodes, NodeColumns},
    {"pods", "pod", "Pod", true, "po", Pods, PodColumns},
};

Json ResourceList() {
  Json resources = Json::array();
  for (const KubeResource& r : kResources) {
    resources.push_back({{"name", r.plural},
                         {"singularName", r.singular},
                         {"namespaced", r.namespaced},
                         {"kind", r.kind},
                         {"verbs", {"get", "list"}},
                         {"shortNames", {r.short_name}}});
  }
  return Json{{"kind", "APIResourceList"},
              {"apiVersion", "v1"},
              {"groupVersion", "v1"},
              {"resources", resources}};
}

// The version of meta.k8s.io whose Table the client accepts, or "" when it wants the
// objects themselves.
std::string TableVersion(const httplib::Request& request) {
  const std::string accept = request.get_header_value("Accept");
  for (size_t at = accept.find("as=Table"); at != std::string::npos;
       at = accept.find("as=Table", at + 1)) {
    size_t begin = accept.rfind(',', at);
    begin = begin == std::string::npos ? 0 : begin + 1;
    const std::string type = accept.substr(begin, accept.find(',', at) - begin);
    if (type.find("g=meta.k8s.io") == std::string::npos) continue;
    if (type.find("v=v1beta1") != std::string::npos) return "v1beta1";
    if (type.find("v=v1") != std::string::npos) return "v1";
  }
  return "";
}

void SendObjects(const httplib::Request& request, httplib::Response& response,
                 const KubeResource& resource, std::vector<KubeObject> objects, bool single) {
  const std::string table = TableVersion(request);
  if (!table.empty()) {
    Json rows = Json::array();
    for (KubeObject& o : objects) {
      rows.push_back({{"cells", std::move(o.cells)},
                      {"object",
                       {{"kind", "PartialObjectMetadata"},
                        {"apiVersion", "meta.k8s.io/" + table},
                        {"metadata", o.object["metadata"]}}}});
    }
    SendKubeJSON(response, 200,
                 Json{{"kind", "Table"},
                      {"apiVersion", "meta.k8s.io/" + table},
                      {"metadata", {{"resourceVersion", "1"}}},
                      {"columnDefinitions", resource.columns()},
                      {"rows", rows}});
    return;
  }
  if (single) {
    Json object = std::move(objects.front().object);
    object["kind"] = resource.kind;
    object["apiVersion"] = "v1";
    SendKubeJSON(response, 200, object);
    return;
  }
  Json items = Json::array();
  for (KubeObject& o : objects) items.push_back(std::move(o.object));
  SendKubeJSON(response, 200,
               Json{{"kind", std::string(resource.kind) + "List"},
                    {"apiVersion", "v1"},
                    {"metadata", {{"resourceVersion", "1"}}},
                    {"items", items}});
}

// GET of a list or of one object below "api/v1": `rest` holds the segments after it.
void ServeResource(const httplib::Request& request, httplib::Response& response,
                   const ClusterEntry& cluster, int64_t now_ms,
                   const std::vector<std::string>& rest) {
  std::string namespace_name, plural, name;
  bool named = false;
  if (rest.size() >= 3 && rest[0] == "namespaces" && rest[2] != "") {
    namespace_name = rest[1];
    plural = rest[2];
    if (rest.size() == 4) {
      name = rest[3];
      named = true;
    } else if (rest.size() > 4) {
      plural.clear();
    }
  } else if (rest.size() == 1 || rest.size() == 2) {
    plural = rest[0];
    if (rest.size() == 2) {
      name = rest[1];
      named = true;
    }
  }
  const KubeResource* resource = nullptr;
  for (const KubeResource& r : kResources) {
    if (plural == r.plural) resource = &r;
  }
  if (resource == nullptr || (!namespace_name.empty() && !resource->namespaced)) {
    SendStatus(response, 404, "NotFound", "the server could not find the requested resource");
    return;
  }
  std::vector<KubeObject> objects;
  for (KubeObject& o : resource->objects(cluster, now_ms)) {
    if (!namespace_name.empty() && o.namespace_name != namespace_name) continue;
    if (named && o.name != name) continue;
    objects.push_back(std::move(o));
  }
  if (named && objects.empty()) {
    SendStatus(response, 404, "NotFound",
               std::string(resource->plural) + " \"" + name + "\" not found");
    return;
  }
  SendObjects(request, response, *resource, std::move(objects), named);
}

Json VersionInfo(const model::Cluster& cluster) {
  const std::string version = cluster.master_version.substr(0, cluster.master_version.find('_'));
  int major = 0, minor = 0;
  sscanf(version.c_str(), "%d.%d", &major, &minor);
  return Json{
      {"major", std::to_string(major)}, {"minor", std::to_string(minor)},
      {"gitVersion", "v" + version},    {"gitCommit", "0000000000000000000000000000000000000000"},
      {"gitTreeState", "clean"},        {"buildDate", "2018-04-01T00:00:00Z"},
      {"goVersion", "go1.9.3"},         {"compiler", "gc"},
      {"platform", "linux/amd64"}};
}

}  // namespace

std::string KubeServerURL(const std::string& kube_base_url, const std::string& cluster_id) {
  return kube_base_url + "/clusters/" + cluster_id;
}

void RequestClientCertificates(httplib::SSLServer* server) {
  SSL_CTX_set_verify(server->ssl_context(), SSL_VERIFY_PEER, TakeAnyCertificate);
}

std::string KubeAge(int64_t seconds) {
  if (seconds < 0) return "0s";
  const int64_t minutes = seconds / 60, hours = seconds / 3600, days = hours / 24;
  auto text = [](int64_t a, const char* unit_a, int64_t b, const char* unit_b) {
    std::string out = std::to_string(a) + unit_a;
    if (b != 0) out += std::to_string(b) + unit_b;
    return out;
  };
  if (seconds < 120) return std::to_string(seconds) + "s";
  if (minutes < 10) return text(minutes, "m", seconds % 60, "s");
  if (minutes < 180) return std::to_string(minutes) + "m";
  if (hours < 8) return text(hours, "h", minutes % 60, "m");
  if (hours < 48) return std::to_string(hours) + "h";
  if (hours < 24 * 8) return text(days, "d", hours % 24, "h");
  if (days < 365 * 2) return std::to_string(days) + "d";
  if (days < 365 * 8) return text(days / 365, "y", days % 365, "d");
  return std::to_string(days / 365) + "y";
}

void ServeKubeAPI(State& state, const httplib::Request& request, httplib::Response& response,
                  int64_t now_ms) {
  const std::vector<std::string> segments = SplitTarget(request.target);
  const ClusterEntry* cluster = nullptr;
  if (segments.size() >= 2 && segments[0] == "clusters") {
    auto id = state.cluster_ids.find(segments[1]);
    if (id != state.cluster_ids.end()) cluster = &state.clusters.at(id->second);
  }
  if (cluster == nullptr || cluster->record.state == "deleting") {
    SendStatus(response, 404, "NotFound", "the server could not find the requested resource");
    return;
  }
  if (!HasClusterCertificate(request, cluster->record) &&
      !HasClusterToken(state, request, cluster->record, now_ms)) {
    SendStatus(response, 401, "Unauthorized", "Unauthorized");
    return;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    SendStatus(response, 405, "MethodNotAllowed",
               "the server does not allow this method on the requested resource");
    return;
  }
  const std::vector<std::string> rest(segments.begin() + 2, segments.end());
  if (rest == std::vector<std::string>{"version"}) {
    SendKubeJSON(response, 200, VersionInfo(cluster->record));
  } else if (rest == std::vector<std::string>{"api"}) {
    SendKubeJSON(response, 200, Json{{"kind", "APIVersions"}, {"versions", {"v1"}}});
  } else if (rest == std::vector<std::string>{"apis"}) {
    SendKubeJSON(response, 200,
                 Json{{"kind", "APIGroupList"}, {"apiVersion", "v1"}, {"groups", Json::array()}});
  } else if (rest == std::vector<std::string>{"api", "v1"}) {
    SendKubeJSON(response, 200, ResourceList());
  } else if (rest.size() > 2 && rest[0] == "api" && rest[1] == "v1") {
    ServeResource(request, response, *cluster, now_ms,
                  std::vector<std::string>(rest.begin() + 2, rest.end()));
  } else {
    SendStatus(response, 404, "NotFound", "the server could not find the requested resource");
  }
}

}  // namespace tq::emulator
