// Times the decoding of a listing of 10,000 clusters: the JSON parse into a document, the
// record decoding from that document, and the encoding back for `--json` output, so the
// parts can be weighed against each other.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "model/cluster.h"
#include "sdk/encoding/json.h"

namespace {

constexpr int kClusters = 10000;
constexpr int kRuns = 7;

// A listing like the service's: every key filled, a few add-ons, no VLANs (the listing is
// asked without resources).
std::string MakeListing() {
  tq::model::Clusters clusters(kClusters);
  for (int i = 0; i < kClusters; ++i) {
    tq::model::Cluster& c = clusters[i];
    std::string n = std::to_string(i);
    c.id = "a1b2c3d4e5f6" + n;
    c.name = "cluster-" + n;
    c.region = "us-south";
    c.data_center = "dal10";
    c.location = "Dallas";
    c.server_url = "https://c" + n + ".us-south.containers.example.com:2" + n;
    c.state = i % 7 == 0 ? "deploying" : "normal";
    c.created_date = "2017-08-01T09:30:00+0000";
    c.modified_date = "2017-08-02T10:45:00+0000";
    c.worker_count = i % 10;
    c.is_paid = i % 2 == 0;
    c.master_version = "1.9.7_1502";
    c.target_version = "1.10.1_1508";
    c.ingress_hostname = "cluster-" + n + ".us-south.containers.example.com";
    c.ingress_secret_name = "cluster-" + n;
    c.org_id = "org-" + n;
    c.space_id = "space-" + n;
    c.addons = {{"basic-ingress-v2", true}, {"storage-watcher-pod", i % 3 == 0}};
  }
  return tq::EncodeJSON(tq::model::ToJSON(clusters));
}

double Millis(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

int main() {
  using Clock = std::chrono::steady_clock;
  std::string text = MakeListing();
  double parse_ms = 1e9, decode_ms = 1e9, build_ms = 1e9, write_ms = 1e9;
  std::size_t check = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto t0 = Clock::now();
    tq::Json doc = tq::Json::parse(text);
    auto t1 = Clock::now();
    tq::model::Clusters clusters;
    if (tq::MaybeError err = tq::model::FromJSON(doc, &clusters)) {
      std::fprintf(stderr, "decode failed: %s\n", err->message.c_str());
      return 1;
    }
    auto t2 = Clock::now();
    tq::Json built = tq::model::ToJSON(clusters);
    auto t3 = Clock::now();
    std::string out = tq::EncodeJSONIndent(built, "    ");
    auto t4 = Clock::now();
    check += clusters.size() + out.size();
    parse_ms = std::min(parse_ms, Millis(t1 - t0));
    decode_ms = std::min(decode_ms, Millis(t2 - t1));
    build_ms = std::min(build_ms, Millis(t3 - t2));
    write_ms = std::min(write_ms, Millis(t4 - t3));
  }
  std::printf("%d clusters, %zu bytes of JSON (best of %d runs)\n", kClusters, text.size(), kRuns);
  std::printf("parse to document:       %7.2f ms\n", parse_ms);
  std::printf("decode records:          %7.2f ms\n", decode_ms);
  std::printf("records to document:     %7.2f ms\n", build_ms);
  std::printf("document to text (4 sp): %7.2f ms\n", write_ms);
  return check == 0;
}
