/*
 * Drives the emulator's service API over HTTP and checks statuses, error codes and JSON fields.
 * Most requests go through Expect, which names the status wanted and hands back the parsed body;
 * Send and Client serve where a test needs the raw response or its own headers. Clusters and
 * workers change state after a delay on the emulator's clock, so a test makes a request, moves the
 * clock and then looks again. The steps of a test build on one another: later counts include what
 * earlier requests made. Several tests rest on built-in data, such as private VLAN 2234940 and
 * public VLAN 2234941 in dal10.
 */
#include <zip.h>

#include <map>
#include <regex>

#include "tests/emulator/emulator_in_process.h"

namespace tq::emulator {
namespace {

class ServiceAPITest : public EmulatorTest {
 protected:
  // A standard cluster in dal10 with `workers` workers, made ready.
  std::string CreatePaidCluster(const std::string& name, int workers = 1) {
    // A paid machine type needs a data center and a worker count as well;
    // CreateClusterRejectsBadRequests shows the 400 that follows when the data center is left out.
    Json created = Expect(201, "POST", "/v1/clusters",
                          Json{{"name", name},
                               {"dataCenter", "dal10"},
                               {"machineType", "b2c.4x16"},
                               {"workerNum", workers}});
    // The pending change is not yet due after 30 seconds but is due by 61, so the cluster and its
    // workers are normal when this returns.
    Advance(61);
    // Calling value() on JSON that is not an object throws, so a failed creation gives an empty ID
    // here and the test goes on to report its own failures.
    return created.is_object() ? created.value("id", "") : "";
  }

  // The path segment takes a cluster's name or its ID, since the service looks up both.
  Json Cluster(const std::string& name) { return Expect(200, "GET", "/v1/clusters/" + name); }

  Json Workers(const std::string& cluster) {
    return Expect(200, "GET", "/v1/clusters/" + cluster + "/workers");
  }
};

TEST_F(ServiceAPITest, ClusterGoesFromDeployingToNormalAndIsListed) {
  // Names only the cluster and its machine type; the region comes from the request headers, and
  // the single worker is filled in by the service.
  Json created =
      Expect(201, "POST", "/v1/clusters", Json{{"name", "lite"}, {"machineType", "free"}});
  ASSERT_TRUE(created.contains("id"));
  Json listed = Expect(200, "GET", "/v1/clusters");
  // Stops the test here if the list is empty, because the checks below index its first entry.
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["name"], "lite");
  EXPECT_EQ(listed[0]["id"], created["id"]);
  EXPECT_EQ(listed[0]["state"], "deploying");
  EXPECT_EQ(listed[0]["region"], "us-south");
  EXPECT_EQ(listed[0]["isPaid"], false);
  EXPECT_EQ(listed[0]["workerCount"], 1);
  EXPECT_EQ(listed[0]["masterKubeVersion"], "1.9.7_1505");
  // The date form the CLI turns into a relative time.
  EXPECT_TRUE(std::regex_match(listed[0]["createdDate"].get<std::string>(),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d{4})")));
  EXPECT_EQ(Workers("lite")[0]["state"], "provisioning");

  // Checks both sides of the delay: at 30 seconds the change must still be pending, and at 30 + 31
  // = 61 it must have happened.
  Advance(30);
  EXPECT_EQ(Cluster("lite")["state"], "deploying");
  Advance(31);
  EXPECT_EQ(Cluster("lite")["state"], "normal");
  EXPECT_EQ(Workers("lite")[0]["state"], "normal");
  EXPECT_EQ(Workers("lite")[0]["status"], "Ready");
  // By ID as well as by name; other regions do not see it.
  EXPECT_EQ(Cluster(created["id"].get<std::string>())["name"], "lite");
  // The same account asks with another region header. The answer is a 200-style empty list,
  // compared as raw text so that null or an error record would fail.
  httplib::Headers east = Headers("us-east");
  auto res = Client().Get("/v1/clusters", east);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "[]");
}

TEST_F(ServiceAPITest, ListingFollowsTransitionsThatComeDue) {
  Expect(201, "POST", "/v1/clusters", Json{{"name", "c"}});
  // This first listing shows the change still pending, so the "normal" seen below can only come
  // from the moved clock.
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters")[0]["state"], "deploying");
  // Moving the clock without settling: the next service request finds the change due.
  auto res = Client().Put("/_emulator/settings", EncodeJSON(Json{{"clockOffsetSeconds", 61}}),
                          "application/json");
  ASSERT_TRUE(res && res->status == 200);
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters")[0]["state"], "normal");
}

TEST_F(ServiceAPITest, ZeroDelayMakesClustersReadyAtOnce) {
  // The option is changed before Restart so that the emulator started there picks it up.
  options_.ready_delay_seconds = 0;
  Restart();
  // With no delay there is nothing to wait for, so the next read must see "normal" without any
  // Advance.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "quick"}});
  EXPECT_EQ(Cluster("quick")["state"], "normal");
}

TEST_F(ServiceAPITest, CreateClusterRejectsBadRequests) {
  // Gives the duplicate-name case something to collide with, and is the one cluster that may exist
  // at the end.
  CreatePaidCluster("taken");
  // Field values that break a rule answer E0012, a name in use answers 409 with E0013, and a field
  // of the wrong JSON type, such as "one" for workerNum, answers E0005. The paid cases share a
  // good base and spoil one thing each: no data center, one outside the region, an unknown machine
  // type, zero workers, or a public VLAN given as the private one.
  struct Case {
    Json body;
    int status;
    const char* code;
  } cases[] = {
      {Json{{"name", ""}}, 400, "E0012"},
      {Json{{"name", "bad name"}}, 400, "E0012"},
      {Json{{"name", "taken"}}, 409, "E0013"},
      {Json{{"name", "p"}, {"machineType", "b2c.4x16"}, {"workerNum", 1}}, 400, "E0012"},
      {Json{{"name", "p"}, {"machineType", "b2c.4x16"}, {"dataCenter", "fra02"}, {"workerNum", 1}},
       400, "E0012"},
      {Json{{"name", "p"}, {"machineType", "nope"}, {"dataCenter", "dal10"}, {"workerNum", 1}}, 400,
       "E0012"},
      {Json{{"name", "p"}, {"machineType", "b2c.4x16"}, {"dataCenter", "dal10"}, {"workerNum", 0}},
       400, "E0012"},
      {Json{{"name", "p"}, {"masterVersion", "1.2.3"}}, 400, "E0012"},
      {Json{{"name", "p"},
            {"machineType", "b2c.4x16"},
            {"dataCenter", "dal10"},
            {"workerNum", 1},
            {"privateVlan", "2234941"}},  // a public VLAN
       400, "E0012"},
      {Json{{"name", "p"}, {"workerNum", "one"}}, 400, "E0005"},
  };
  for (const Case& c : cases) {
    Json error = Expect(c.status, "POST", "/v1/clusters", c.body);
    // The body is printed on failure because the rows share one loop and often the same code.
    EXPECT_EQ(error["code"], c.code) << c.body.dump();
  }
  // Still one cluster, so none of the rejected requests left a half-made one behind.
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters").size(), 1u);
}

TEST_F(ServiceAPITest, UnknownClustersAndWorkersAnswer404WithTheErrorRecord) {
  // Covers lookups by cluster, by worker, for configuration and for logging, since each kind of
  // path has to turn a missing item into the same record.
  for (const char* path : {"/v1/clusters/none", "/v1/clusters/none/workers", "/v1/workers/w1",
                           "/v1/clusters/none/config", "/v1/logging/none/loggingconfig"}) {
    auto res = Send("GET", path);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << path;
    Json error = Json::parse(res->body);
    // The keys are compared in order, and that order is not alphabetical, so the check also relies
    // on Json keeping keys as they appear in the body.
    std::vector<std::string> keys;
    for (const auto& [key, value] : error.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"incidentID", "code", "description", "type"}));
    EXPECT_FALSE(error["incidentID"].get<std::string>().empty());
    EXPECT_EQ(error["type"], "NotFound");
  }
  // The codes tell apart what was missing: E0010 for a cluster, E0011 for a worker, E0006 for a
  // path that leads nowhere. A known path with an unsupported method is 405 with E0007 instead.
  EXPECT_EQ(Expect(404, "GET", "/v1/clusters/none")["code"], "E0010");
  EXPECT_EQ(Expect(404, "GET", "/v1/workers/w1")["code"], "E0011");
  EXPECT_EQ(Expect(404, "GET", "/v1/no/such/path")["code"], "E0006");
  EXPECT_EQ(Expect(405, "PATCH", "/v1/clusters")["code"], "E0007");
}

TEST_F(ServiceAPITest, AnyVersionSegmentServesTheAPI) {
  // Created under v2 and read under v1: the version segment selects no separate data.
  Expect(201, "POST", "/v2/clusters", Json{{"name", "c"}});
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters").size(), 1u);
}

TEST_F(ServiceAPITest, RequestsNeedAValidTokenAndRegion) {
  // Each row has one thing wrong and the rest right, so its code points at that check: E0001 for a
  // missing, non-bearer or altered token, E0002 for an expired one, E0003 for a missing or unknown
  // region, E0004 for another account.
  struct Case {
    httplib::Headers headers;
    int status;
    const char* code;
  };
  std::string valid = "Bearer " + Token();
  // A negative lifetime gives a token that has already run out, which must be told apart from an
  // altered one.
  std::string expired = "Bearer " + IssueToken(-10);
  // Swaps the last two characters and keeps the length. The pair depends on the last character so
  // that it always changes: a token ending in "A" now ends in "BB", and one ending in "x" now ends
  // in "AA".
  std::string tampered = valid.substr(0, valid.size() - 2) + (valid.back() == 'A' ? "BB" : "AA");
  Case cases[] = {
      {{{"X-Region", "us-south"}}, 401, "E0001"},
      {{{"Authorization", "Basic abc"}, {"X-Region", "us-south"}}, 401, "E0001"},
      {{{"Authorization", tampered}, {"X-Region", "us-south"}}, 401, "E0001"},
      {{{"Authorization", expired}, {"X-Region", "us-south"}}, 401, "E0002"},
      {{{"Authorization", valid}}, 400, "E0003"},
      {{{"Authorization", valid}, {"X-Region", "mars"}}, 400, "E0003"},
      {{{"Authorization", valid}, {"X-Region", "us-south"}, {"X-Auth-Resource-Account", "other"}},
       403,
       "E0004"},
  };
  for (const Case& c : cases) {
    // Uses Client directly because these requests must carry exactly the headers of the row,
    // without the usual ones added.
    auto res = Client().Get("/v1/clusters", c.headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status) << res->body;
    EXPECT_EQ(Json::parse(res->body)["code"], c.code) << res->body;
  }
  // "bearer" in lower case is accepted; an empty account header is no mismatch.
  auto res = Client().Get("/v1/clusters", {{"Authorization", "bearer " + Token()},
                                           {"X-Region", "eu-de"},
                                           {"X-Auth-Resource-Account", ""}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // The unauthenticated queries need nothing.
  for (const char* path : {"/v1/regions", "/v1/config"}) {
    auto open = Client().Get(path);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->status, 200) << path;
  }
}

TEST_F(ServiceAPITest, RegionsListEveryRegionWithItsAlias) {
  // Sent without headers, as this query needs neither token nor region. The list sits under a
  // "regions" key rather than at the top level.
  auto res = Client().Get("/v1/regions");
  ASSERT_TRUE(res);
  Json regions = Json::parse(res->body)["regions"];
  ASSERT_EQ(regions.size(), 5u);
  EXPECT_EQ(regions[0]["name"], "us-south");
  EXPECT_EQ(regions[0]["alias"], "dallas");
}

TEST_F(ServiceAPITest, MachineTypesComeInTheServiceOrder) {
  // Gathers just the names in the order received, so one comparison covers both the set of types
  // and their order. Sorting sizes as text would put b2c.16x64 before b2c.4x16 and fail.
  std::vector<std::string> names;
  for (const Json& t : Expect(200, "GET", "/v1/datacenters/dal10/machine-types"))
    names.push_back(t["name"]);
  // Prefixes descending; within one, cores as numbers (4 before 16 before 32).
  EXPECT_EQ(names, (std::vector<std::string>{"u2c.2x4", "u1c.2x4", "mb1c.4x32", "b2c.4x16",
                                             "b2c.16x64", "b2c.32x128", "b2c.56x242", "b1c.4x16"}));
}

TEST_F(ServiceAPITest, WorkersAreAddedChangedAndRemoved) {
  CreatePaidCluster("c", 2);
  Json workers = Workers("c");
  ASSERT_EQ(workers.size(), 2u);
  // Takes both IDs now: w1 goes through the actions, and w2 is kept untouched for the removal at
  // the end.
  std::string w1 = workers[0]["id"], w2 = workers[1]["id"];
  EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + w1)["privateVlan"], "2234940");

  // Here workerNum is the number to add, not the new total: 2 + 2 = 4. New workers go to the end
  // of the list, so index 3 is one of them and is still provisioning while the first two are
  // normal.
  Expect(201, "POST", "/v1/clusters/c/workers", Json{{"workerNum", 2}});
  EXPECT_EQ(Cluster("c")["workerCount"], 4);
  EXPECT_EQ(Workers("c")[3]["state"], "provisioning");

  // Pairs an action with the state it shows while under way. A reboot and a power cycle share
  // "rebooting", so the state alone does not tell which was asked for.
  struct Case {
    const char* action;
    const char* state;
  } cases[] = {{"reload", "reloading"},
               {"os_reboot", "rebooting"},
               {"power_cycle", "rebooting"},
               {"update", "updating"}};
  for (const Case& c : cases) {
    Expect(204, "PUT", "/v1/clusters/c/workers/" + w1, Json{{"action", c.action}});
    EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + w1)["state"], c.state) << c.action;
    // Lets the action finish before the next one starts, so each row begins from a normal worker.
    // The first pass also completes the two workers added above.
    Advance(61);
    EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + w1)["state"], "normal") << c.action;
  }
  // An unknown action on a real worker is a bad request, while a known action on an unknown worker
  // is 404.
  EXPECT_EQ(Expect(400, "PUT", "/v1/clusters/c/workers/" + w1, Json{{"action", "explode"}})["code"],
            "E0012");
  Expect(404, "PUT", "/v1/clusters/c/workers/nope", Json{{"action", "reload"}});

  // Removal is delayed like the other changes: the worker can still be read as "deleting" until
  // the clock moves, then it is 404 and the count drops from 4 to 3.
  Expect(204, "DELETE", "/v1/clusters/c/workers/" + w2);
  EXPECT_EQ(Expect(200, "GET", "/v1/workers/" + w2)["state"], "deleting");
  Advance(61);
  Expect(404, "GET", "/v1/workers/" + w2);
  EXPECT_EQ(Cluster("c")["workerCount"], 3);
}

TEST_F(ServiceAPITest, LiteClustersKeepTheirOneWorker) {
  // Leaving out the machine type gives a lite cluster, as the E0017 answers below show.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "lite"}});
  // The cluster is made ready first, so the refusals come from its being a lite one and not from a
  // deployment in progress.
  Advance(61);
  EXPECT_EQ(Expect(400, "POST", "/v1/clusters/lite/workers", Json{{"workerNum", 1}})["code"],
            "E0017");
  std::string worker = Workers("lite")[0]["id"];
  EXPECT_EQ(Expect(400, "DELETE", "/v1/clusters/lite/workers/" + worker)["code"], "E0017");
}

TEST_F(ServiceAPITest, MasterUpdateMovesTheVersionAndOutdatesTheWorkers) {
  // The short version "1.8" is resolved to a full one, here 1.8.15 with its build suffix.
  Expect(201, "POST", "/v1/clusters",
         Json{{"name", "old"},
              {"dataCenter", "dal10"},
              {"machineType", "b2c.4x16"},
              {"workerNum", 1},
              {"masterVersion", "1.8"}});
  Advance(61);
  Json cluster = Cluster("old");
  EXPECT_EQ(cluster["masterKubeVersion"], "1.8.15_1505");
  EXPECT_EQ(cluster["targetVersion"], "1.9.7");  // the default: the CLI shows it outdated

  // Both refusals must leave the cluster alone: had either started an update, the accepted one
  // below would get 409. Going from 1.8.15 to 1.10.1 is refused, while an update that names no
  // version goes to the default, 1.9.7.
  Expect(400, "PUT", "/v1/clusters/old", Json{{"action", "update"}, {"version", "1.10.1"}});
  Expect(400, "PUT", "/v1/clusters/old", Json{{"action", "restart"}});
  Expect(204, "PUT", "/v1/clusters/old", Json{{"action", "update"}});
  EXPECT_EQ(Cluster("old")["state"], "updating");
  // A second update while the first is under way conflicts with the cluster's state, hence 409 and
  // not 400.
  EXPECT_EQ(Expect(409, "PUT", "/v1/clusters/old", Json{{"action", "update"}})["code"], "E0014");
  Advance(61);
  cluster = Cluster("old");
  EXPECT_EQ(cluster["state"], "normal");
  EXPECT_EQ(cluster["masterKubeVersion"], "1.9.7_1505");
  // Only the master moved. The worker keeps 1.8.15 with 1.9.7 as its target, and that difference
  // is what marks it as outdated.
  Json worker = Workers("old")[0];
  EXPECT_EQ(worker["kubeVersion"], "1.8.15_1505");
  EXPECT_EQ(worker["targetVersion"], "1.9.7");

  // Going back from 1.9.7 to 1.8.15 is refused unless the request sets force; the two requests
  // differ in that field alone.
  Expect(400, "PUT", "/v1/clusters/old", Json{{"action", "update"}, {"version", "1.8.15"}});
  Expect(204, "PUT", "/v1/clusters/old",
         Json{{"action", "update"}, {"version", "1.8.15"}, {"force", true}});
}

TEST_F(ServiceAPITest, RemovedClusterIsDeletingThenGoneAndFreesItsSubnets) {
  std::string id = CreatePaidCluster("gone");
  // Counts the subnets bound to the cluster by asking the service again on each call; a true
  // comparison adds 1. It matches on the ID, which stays usable after the cluster itself is gone.
  auto bound = [&] {
    int n = 0;
    for (const Json& s : Expect(200, "GET", "/v1/subnets"))
      n += s["properties"]["bound_cluster"] == id;
    return n;
  };
  EXPECT_EQ(bound(), 2);
  // Taken before the removal as the baseline, so the check below does not depend on how many
  // subnets the built-in data holds.
  size_t subnets = Expect(200, "GET", "/v1/subnets").size();
  // With deleteResources=true the two bound subnets leave the list at once, while the cluster and
  // its workers stay visible as "deleting" until the delay has passed.
  Expect(204, "DELETE", "/v1/clusters/gone?deleteResources=true");
  EXPECT_EQ(Cluster("gone")["state"], "deleting");
  EXPECT_EQ(Workers("gone")[0]["state"], "deleting");
  EXPECT_EQ(bound(), 0);
  EXPECT_EQ(Expect(200, "GET", "/v1/subnets").size(), subnets - 2);
  Advance(61);
  Expect(404, "GET", "/v1/clusters/gone");
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters").size(), 0u);
  // The name is free again.
  Expect(201, "POST", "/v1/clusters", Json{{"name", "gone"}});
  // The cluster exists at this point, so the 400 is about the query value "maybe" and not about a
  // missing cluster.
  EXPECT_EQ(Expect(400, "DELETE", "/v1/clusters/gone?deleteResources=maybe")["code"], "E0012");
}

TEST_F(ServiceAPITest, ShowResourcesAddsTheVLANs) {
  CreatePaidCluster("c");
  // The VLANs are left out unless asked for, so a caller has to expect null here.
  EXPECT_TRUE(Expect(200, "GET", "/v1/clusters/c?showResources=false")["vlans"].is_null());
  Json vlans = Expect(200, "GET", "/v1/clusters/c?showResources=true")["vlans"];
  ASSERT_EQ(vlans.size(), 2u);
  // Order matters to this check: the VLAN listed first has to be the one with the public subnet.
  EXPECT_EQ(vlans[0]["subnets"][0]["is_public"], true);
}

TEST_F(ServiceAPITest, SubnetsAreOrderedAddedAndUserSubnetsRemoved) {
  CreatePaidCluster("c");
  // Orders a new subnet of 16 addresses on the private VLAN. A size of 24 is refused, as it is no
  // power of two and no CIDR block has that many addresses, and an unknown VLAN is 404.
  Expect(201, "POST", "/v1/clusters/c/vlans/2234940?size=16");
  Expect(400, "POST", "/v1/clusters/c/vlans/2234940?size=24");
  Expect(404, "POST", "/v1/clusters/c/vlans/999?size=8");

  // A free portable subnet of dal10 can be added once.
  std::string free;
  for (const Json& s : Expect(200, "GET", "/v1/subnets")) {
    // Looks on the public VLAN, so the subnet ordered above on 2234940 is not picked. The last
    // match wins, and with no match the string stays empty and the assertion below stops the test
    // before a path is built from it.
    if (s["properties"]["bound_cluster"] == "" && s["vlan_id"] == "2234941") free = s["id"];
  }
  ASSERT_FALSE(free.empty());
  Expect(204, "PUT", "/v1/clusters/c/subnets/" + free);
  EXPECT_EQ(Expect(409, "PUT", "/v1/clusters/c/subnets/" + free)["code"], "E0013");

  // A user subnet is accepted once per CIDR; repeating the same request is 409. Text that is no
  // CIDR, or a VLAN that is not private, is 400.
  Expect(201, "POST", "/v1/clusters/c/usersubnets",
         Json{{"cidr", "192.168.10.0/24"}, {"vlan_id", "2234940"}});
  Expect(409, "POST", "/v1/clusters/c/usersubnets",
         Json{{"cidr", "192.168.10.0/24"}, {"vlan_id", "2234940"}});
  Expect(400, "POST", "/v1/clusters/c/usersubnets",
         Json{{"cidr", "nonsense"}, {"vlan_id", "2234940"}});
  Expect(400, "POST", "/v1/clusters/c/usersubnets",
         Json{{"cidr", "192.168.11.0/24"}, {"vlan_id", "2234941"}});  // public VLAN

  std::string user_subnet, portable;
  // The listing is grouped by VLAN and mixes user subnets with portable ones, so is_byoip is
  // needed to tell them apart. One ID of each kind is kept for the removals below.
  for (const Json& vlan : Expect(200, "GET", "/v1/clusters/c/usersubnets")) {
    for (const Json& s : vlan["subnets"]) {
      if (s["is_byoip"] == true) {
        EXPECT_EQ(vlan["id"], "2234940");
        EXPECT_EQ(s["cidr"], "192.168.10.0/24");
        user_subnet = s["id"];
      } else {
        portable = s["id"];
      }
    }
  }
  ASSERT_FALSE(user_subnet.empty());
  // The two refusals come before the real removal: a portable subnet cannot go through this path,
  // and a user subnet must be named with its own VLAN. The 204 after them shows that the subnet
  // was still there, and the last 404 that it then went.
  Expect(404, "DELETE", "/v1/clusters/c/usersubnets/" + portable + "/vlans/2234940");
  Expect(404, "DELETE", "/v1/clusters/c/usersubnets/" + user_subnet + "/vlans/2234941");
  Expect(204, "DELETE", "/v1/clusters/c/usersubnets/" + user_subnet + "/vlans/2234940");
  Expect(404, "DELETE", "/v1/clusters/c/usersubnets/" + user_subnet + "/vlans/2234940");
}

TEST_F(ServiceAPITest, CatalogueQueries) {
  Json datacenters = Expect(200, "GET", "/v1/datacenters");
  EXPECT_EQ(datacenters, Json::array({"dal10", "dal12", "dal13"}));
  Json types = Expect(200, "GET", "/v1/datacenters/dal10/machine-types");
  ASSERT_FALSE(types.empty());
  // Tests that the key is present, whatever its value.
  EXPECT_TRUE(types[0].contains("deprecated"));
  Json vlans = Expect(200, "GET", "/v1/datacenters/dal12/vlans");
  ASSERT_EQ(vlans.size(), 2u);
  EXPECT_EQ(vlans[0]["properties"]["location"], "dal12");
  Expect(404, "GET", "/v1/datacenters/fra02/vlans");  // not in us-south
  Json versions = Expect(200, "GET", "/v1/kube-versions");
  // Adds up the flags to check that exactly one version is the default, without tying the test to
  // which one or to its place in the list.
  int defaults = 0;
  for (const Json& v : versions) defaults += v["default"] == true;
  EXPECT_EQ(defaults, 1);
  EXPECT_EQ(Expect(200, "GET", "/v1/messages"), Json::array());
}

TEST_F(ServiceAPITest, ALBsAreEnabledAndDisabled) {
  std::string id = CreatePaidCluster("c");
  Json albs = Expect(200, "GET", "/v1/alb/clusters/c");
  EXPECT_EQ(albs["id"], id);
  ASSERT_EQ(albs["alb"].size(), 2u);
  // ALB IDs are built from the kind and the cluster's ID: for an ID of "abc" the private one is
  // private-crabc-alb1. A change to that scheme breaks these lookups.
  std::string private_alb = "private-cr" + id + "-alb1";
  std::string public_alb = "public-cr" + id + "-alb1";
  EXPECT_EQ(Expect(200, "GET", "/v1/alb/albs/" + private_alb)["enable"], false);

  // The private ALB starts disabled, so this request makes a visible change. The replica count
  // travels as a string in both directions, "3" and not 3.
  Expect(200, "POST", "/v1/alb/albs",
         Json{{"albID", private_alb},
              {"enable", true},
              {"numOfInstances", "3"},
              {"albip", "10.1.2.3"}});
  Json alb = Expect(200, "GET", "/v1/alb/albs/" + private_alb);
  EXPECT_EQ(alb["enable"], true);
  EXPECT_EQ(alb["state"], "enabled");
  EXPECT_EQ(alb["numOfInstances"], "3");
  EXPECT_EQ(alb["albip"], "10.1.2.3");
  // A user IP only for private ALBs; replicas must be a number.
  Expect(400, "POST", "/v1/alb/albs",
         Json{{"albID", public_alb}, {"enable", true}, {"albip", "10.1.2.4"}});
  Expect(400, "POST", "/v1/alb/albs",
         Json{{"albID", public_alb}, {"enable", true}, {"numOfInstances", "x"}});
  // The ID has the right shape but names no existing cluster, so it is 404 and not 400.
  Expect(404, "POST", "/v1/alb/albs", Json{{"albID", "public-crnope-alb1"}, {"enable", true}});

  // DELETE turns the ALB off rather than removing it: it can still be read afterwards, with the
  // state "disabled".
  Expect(204, "DELETE", "/v1/alb/albs/" + public_alb);
  EXPECT_EQ(Expect(200, "GET", "/v1/alb/albs/" + public_alb)["state"], "disabled");
  EXPECT_EQ(Expect(200, "GET", "/v1/alb/albtypes"), Json::array({"private", "public"}));
}

TEST_F(ServiceAPITest, LoggingConfigurationsGetIDsAndPaths) {
  CreatePaidCluster("c");
  Json created = Expect(201, "POST", "/v1/logging/c/loggingconfig/application",
                        Json{{"loggingType", "syslog"},
                             {"remoteLogServer", "logs.example.com"},
                             {"remoteLogPort", 5514},
                             {"logSource", "application"}});
  std::string id = created["id"];
  EXPECT_FALSE(id.empty());
  // The request gave no paths, so the service has to fill in its own for the application source.
  EXPECT_FALSE(created["logSourcePaths"].empty());

  // Namespace configurations are created and changed through PUT.
  Json ns = Expect(200, "PUT", "/v1/logging/c/loggingconfig/namespaces/default",
                   Json{{"namespace", "default"},
                        {"loggingType", "syslog"},
                        {"remoteLogServer", "h"},
                        {"remoteLogPort", 514},
                        {"logSource", "namespaces"}});
  EXPECT_FALSE(ns.contains("logSourcePaths"));
  // The same path as before now changes the existing entry: the ID stays while the type is
  // replaced. The body leaves the namespace out, so it must come from the path.
  Json changed = Expect(200, "PUT", "/v1/logging/c/loggingconfig/namespaces/default",
                        Json{{"loggingType", "nuvari"}, {"logSource", "namespaces"}});
  EXPECT_EQ(changed["id"], ns["id"]);
  EXPECT_EQ(changed["loggingType"], "nuvari");

  Json updated = Expect(200, "PUT", "/v1/logging/c/loggingconfig/application/" + id,
                        Json{{"loggingType", "syslog"},
                             {"remoteLogServer", "other"},
                             {"remoteLogPort", 601},
                             {"logSource", "application"}});
  EXPECT_EQ(updated["remoteLogServer"], "other");
  EXPECT_EQ(updated["id"], id);
  // One application entry and one namespace entry: neither the second PUT on the namespace nor the
  // update by ID added another.
  EXPECT_EQ(Expect(200, "GET", "/v1/logging/c/loggingconfig").size(), 2u);

  // The rows are, in order: no log source, an unknown source, an unknown type, syslog without a
  // server, a body whose source disagrees with the path, and an existing ID asked for under the
  // wrong source. The last is a failed lookup and so 404; the others are 400.
  struct Bad {
    const char* method;
    std::string path;
    Json body;
    int status;
  } bad[] = {
      {"POST", "/v1/logging/c/loggingconfig/", Json{{"loggingType", "nuvari"}}, 400},
      {"POST", "/v1/logging/c/loggingconfig/disk", Json{{"loggingType", "nuvari"}}, 400},
      {"POST", "/v1/logging/c/loggingconfig/worker", Json{{"loggingType", "ftp"}}, 400},
      {"POST", "/v1/logging/c/loggingconfig/worker", Json{{"loggingType", "syslog"}}, 400},
      {"POST", "/v1/logging/c/loggingconfig/worker",
       Json{{"loggingType", "nuvari"}, {"logSource", "ingress"}}, 400},
      {"PUT", "/v1/logging/c/loggingconfig/worker/" + id,
       Json{{"loggingType", "nuvari"}, {"logSource", "worker"}}, 404},
  };
  for (const Bad& b : bad) Expect(b.status, b.method, b.path, b.body);

  // A namespace entry is removed by its namespace, an application entry by its ID. The second
  // attempt is 404, so removal cannot be repeated unnoticed.
  Expect(204, "DELETE", "/v1/logging/c/loggingconfig/namespaces/default");
  Expect(404, "DELETE", "/v1/logging/c/loggingconfig/namespaces/default");
  Expect(204, "DELETE", "/v1/logging/c/loggingconfig/application/" + id);
  EXPECT_EQ(Expect(200, "GET", "/v1/logging/c/loggingconfig"), Json::array());
}

TEST_F(ServiceAPITest, ServiceBindings) {
  CreatePaidCluster("c");
  // The secret's name is derived from the instance: "my-db" gives "binding-my-db".
  Json bound = Expect(201, "POST", "/v1/clusters/c/services",
                      Json{{"serviceInstanceGUID", "my-db"},
                           {"namespaceID", "default"},
                           {"serviceKeyJSON", ""},
                           {"serviceKeyGUID", ""}});
  EXPECT_EQ(bound["namespaceID"], "default");
  EXPECT_EQ(bound["secretName"], "binding-my-db");
  // A binding is identified by instance and namespace together: the same pair again is 409, but
  // the same instance in "prod" is accepted. Without a namespace the request is 400.
  Expect(409, "POST", "/v1/clusters/c/services",
         Json{{"serviceInstanceGUID", "my-db"}, {"namespaceID", "default"}});
  Expect(400, "POST", "/v1/clusters/c/services", Json{{"serviceInstanceGUID", "my-db"}});
  Expect(201, "POST", "/v1/clusters/c/services",
         Json{{"serviceInstanceGUID", "my-db"}, {"namespaceID", "prod"}});

  Json all = Expect(200, "GET", "/v1/clusters/c/services");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]["servicename"], "my-db");
  EXPECT_EQ(all[0]["serviceid"], all[1]["serviceid"]);  // one instance, one ID
  // Adding a namespace to the path narrows the list from two bindings to the one in "prod".
  EXPECT_EQ(Expect(200, "GET", "/v1/clusters/c/services/prod").size(), 1u);

  Expect(204, "DELETE", "/v1/clusters/c/services/prod/my-db");
  Expect(404, "DELETE", "/v1/clusters/c/services/prod/my-db");
  // Dedicated bindings only on a dedicated account.
  EXPECT_EQ(Expect(400, "POST", "/v1/dedicated/clusters/c/services",
                   Json{{"serviceInstanceGUID", "x"}, {"namespaceID", "default"}})["code"],
            "E0016");
}

TEST_F(ServiceAPITest, DedicatedAccounts) {
  // Before any setup the account is an ordinary one: its configuration can be read but is blank,
  // while the data center query is refused with 400.
  Json plain = Expect(200, "GET", "/v1/dedicated/config");
  EXPECT_EQ(plain["domain"], "");
  EXPECT_TRUE(plain["dnsservers"].is_null());
  Expect(400, "GET", "/v1/dedicated/datacenter");

  auto res = Client().Put("/_emulator/dedicated",
                          EncodeJSON(Json{{"domain", "d.example"},
                                          {"dnsIp", "10.0.0.1"},
                                          {"dnsservers", {{"a", {"10.0.0.2"}}}},
                                          {"datacenters", {"dal12"}}}),
                          "application/json");
  ASSERT_TRUE(res && res->status == 204);
  Json config = Expect(200, "GET", "/v1/dedicated/config");
  EXPECT_EQ(config["domain"], "d.example");
  EXPECT_EQ(config["dnsIp"], "10.0.0.1");
  EXPECT_EQ(config["dnsservers"]["a"][0], "10.0.0.2");
  EXPECT_EQ(Expect(200, "GET", "/v1/dedicated/datacenter"), Json::array({"dal12"}));

  CreatePaidCluster("c");
  Json key = Json{{"apikey", "k"}};
  // serviceKeyJSON is a string that itself holds JSON, hence the encoding of the key before it
  // goes into the body. Text that does not parse, as in the third request, is 400.
  Expect(201, "POST", "/v1/dedicated/clusters/c/services",
         Json{{"serviceInstanceGUID", "db"},
              {"namespaceID", "default"},
              {"serviceKeyGUID", "kube-db"},
              {"serviceKeyJSON", EncodeJSON(key)}});
  Expect(201, "POST", "/v1/dedicated/clusters/c/services",
         Json{{"serviceInstanceGUID", "db"},
              {"namespaceID", "prod"},
              {"serviceKeyGUID", "kube-db"},
              {"serviceKeyJSON", EncodeJSON(key)}});
  Expect(400, "POST", "/v1/dedicated/clusters/c/services",
         Json{{"serviceInstanceGUID", "db2"},
              {"namespaceID", "default"},
              {"serviceKeyGUID", "k"},
              {"serviceKeyJSON", "not json"}});
  // The key may only go when no other binding uses it.
  Json first = Expect(200, "DELETE", "/v1/dedicated/clusters/c/services/default/db");
  EXPECT_EQ(first["serviceKeyGUID"], "kube-db");
  EXPECT_EQ(first["serviceKeyShouldBeDeleted"], false);
  Json last = Expect(200, "DELETE", "/v1/dedicated/clusters/c/services/prod/db");
  EXPECT_EQ(last["serviceKeyShouldBeDeleted"], true);
}

TEST_F(ServiceAPITest, AccountCalls) {
  CreatePaidCluster("c");
  Expect(204, "POST", "/v1/keys");
  // Credentials travel in headers; the key is never stored.
  auto res = Client().Post(
      "/v1/credentials",
      [&] {
        httplib::Headers h = Headers();
        h.emplace("X-Auth-Fundara-Username", "infra-user");
        h.emplace("X-Auth-Fundara-APIKey", "secret-key");
        return h;
      }(),
      "", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  // The same call without the two headers is refused, so an empty body alone is no error but
  // missing credentials are.
  Expect(400, "POST", "/v1/credentials");
  auto state = Client().Get("/_emulator/state");
  ASSERT_TRUE(state);
  Json saved = Json::parse(state->body);
  EXPECT_EQ(saved["infrastructureUsername"], "infra-user");
  EXPECT_EQ(saved["apiKeyResets"], 1);
  // Searches the whole raw state text, so the key would be found under any field name. The state
  // is read before the credentials are removed below.
  EXPECT_EQ(state->body.find("secret-key"), std::string::npos);
  Expect(204, "DELETE", "/v1/credentials");

  Expect(201, "POST", "/v1/clusters/c/webhooks",
         Json{{"type", "slack"}, {"url", "https://hooks.example/x"}, {"level", "warning"}});
  // The refused webhooks have, in turn, an unknown type, a URL without a scheme and an unknown
  // level.
  Expect(400, "POST", "/v1/clusters/c/webhooks", Json{{"type", "email"}, {"url", "https://x"}});
  Expect(400, "POST", "/v1/clusters/c/webhooks", Json{{"type", "slack"}, {"url", "x"}});
  Expect(400, "POST", "/v1/clusters/c/webhooks",
         Json{{"type", "slack"}, {"url", "https://x"}, {"level", "Loud"}});
}

// The entries of a zip archive with their contents and permission bits.
std::map<std::string, std::pair<std::string, uint32_t>> ReadZip(const std::string& data) {
  // Stays empty when the data cannot be opened as an archive, so the size checks in the caller
  // fail.
  std::map<std::string, std::pair<std::string, uint32_t>> out;
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves ownership of the bytes with the caller. The archive reads straight from them, so
  // data must outlive it, which holds as it is closed before returning.
  zip_source_t* source = zip_source_buffer_create(data.data(), data.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // A failed open does not take over the source, so it has to be freed here. After a successful
    // open it belongs to the archive, and zip_close releases it.
    zip_source_free(source);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(archive, i, 0, &st);
    // Sized from the entry's uncompressed length; a directory entry has length 0 and gives an
    // empty string.
    std::string content(st.size, '\0');
    zip_file_t* file = zip_fopen_index(archive, i, 0);
    zip_fread(file, content.data(), st.size);
    zip_fclose(file);
    zip_uint8_t os;
    zip_uint32_t attributes;
    zip_file_get_external_attributes(archive, i, 0, &os, &attributes);
    // For entries made on Unix the file mode sits in the upper 16 bits. A mode of 0100644 comes
    // out of the shift whole, and the mask drops the file type to leave 0644.
    out[st.name] = {content, (attributes >> 16) & 07777};
  }
  zip_close(archive);
  return out;
}

TEST_F(ServiceAPITest, ClusterConfigurationDownloads) {
  Expect(201, "POST", "/v1/clusters", Json{{"name", "c"}});
  EXPECT_EQ(Expect(409, "GET", "/v1/clusters/c/config")["code"], "E0014");  // still deploying
  Advance(61);

  auto normal = Send("GET", "/v1/clusters/c/config");
  ASSERT_TRUE(normal);
  ASSERT_EQ(normal->status, 200);
  auto entries = ReadZip(normal->body);
  // The folder itself counts as an entry, next to the YAML file and the certificate authority.
  ASSERT_EQ(entries.size(), 3u);
  ASSERT_TRUE(entries.count("kubeConfig-c/"));
  // The file name holds the data center although the creation request gave none, so a lite cluster
  // in us-south is placed in dal10. The reference stays good while entries is indexed further, as
  // a std::map does not move its elements.
  const std::string& yml = entries["kubeConfig-c/kube-config-dal10-c.yml"].first;
  EXPECT_NE(yml.find("certificate-authority: ca-dal10-c.pem"), std::string::npos);
  EXPECT_NE(yml.find("id-token: "), std::string::npos);
  // rfind with position 0 can match only at the very start, so this is a "starts with" test.
  EXPECT_EQ(entries["kubeConfig-c/ca-dal10-c.pem"].first.rfind("-----BEGIN CERTIFICATE-----", 0),
            0u);
  EXPECT_EQ(entries["kubeConfig-c/ca-dal10-c.pem"].second, 0644u);
  EXPECT_EQ(entries["kubeConfig-c/"].second, 0755u);

  auto admin = ReadZip(Send("GET", "/v1/clusters/c/config/admin")->body);
  // Two entries more than the ordinary download, with admin-key.pem among them. That file holds a
  // private key, so only its owner may read it: 0600 against 0644 for the certificate authority.
  ASSERT_EQ(admin.size(), 5u);
  EXPECT_EQ(admin["kubeConfig-c-admin/admin-key.pem"].second, 0600u);
  EXPECT_NE(
      admin["kubeConfig-c-admin/kube-config-dal10-c.yml"].first.find("client-key: admin-key.pem"),
      std::string::npos);
  // The authority is the same in every download of one cluster.
  EXPECT_EQ(admin["kubeConfig-c-admin/ca-dal10-c.pem"].first,
            entries["kubeConfig-c/ca-dal10-c.pem"].first);

  // The YAML form is a single document with no files beside it, so the certificate and key are
  // embedded under the "-data" names instead of being referred to by file name.
  auto yaml = Send("GET", "/v1/clusters/c/config?format=yaml");
  ASSERT_TRUE(yaml);
  EXPECT_EQ(yaml->status, 200);
  EXPECT_EQ(yaml->body.rfind("apiVersion: v1\n", 0), 0u);
  EXPECT_NE(yaml->body.find("certificate-authority-data: "), std::string::npos);
  auto admin_yaml = Send("GET", "/v1/clusters/c/config/admin?format=yaml");
  EXPECT_NE(admin_yaml->body.find("client-key-data: "), std::string::npos);
  Expect(400, "GET", "/v1/clusters/c/config?format=tar");
}

}  // namespace
}  // namespace tq::emulator
