// cluster-subnet-create, cluster-subnet-add, cluster-user-subnet-add, cluster-user-subnet-rm.
#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::test {
namespace {

using SubnetCommands = CommandTest;

// Shared by both commands in the last test, so that one expected text serves them both.
constexpr char kNotFound[] =
    R"({"incidentID":"i-9","code":"E0006","description":"The cluster could not be found.",)"
    R"("type":"BadRequest"})";

TEST_F(SubnetCommands, EachCommandSendsItsRequestAndSaysOk) {
  // The arguments are cluster, size, VLAN, but in the address the VLAN is part of the path and the
  // size is a query value.
  http.On("POST", "/v1/clusters/c1/vlans/2234940?size=64", 201, "")
      .On("PUT", "/v1/clusters/c1/subnets/1500001", 204, "")
      .On("POST", "/v1/clusters/c1/usersubnets", 201, "");
  EXPECT_EQ(Run({"cluster-subnet-create", "c1", "64", "2234940"}).out, "OK\n");
  EXPECT_EQ(Run({"cluster-subnet-add", "c1", "1500001"}).out, "OK\n");
  Result r = Run({"cluster-user-subnet-add", "c1", "10.1.2.0/29", "2234940"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_FALSE(r.failed);
  // ASSERT, because the lines below index into the list.
  ASSERT_EQ(http.requests.size(), 3u);
  EXPECT_EQ(http.requests[0].body, "");
  // The VLAN stays a string in the body, although it consists of digits.
  EXPECT_EQ(Json::parse(http.requests[2].body),
            (Json{{"cidr", "10.1.2.0/29"}, {"vlan_id", "2234940"}}));
}

TEST_F(SubnetCommands, WrongArgumentCountsFailWithUsageBeforeAnyRequest) {
  // Most commands are tried with one argument too few, and the first two also with one too many.
  const std::vector<std::vector<std::string>> lines = {
      {"cluster-subnet-create", "c1", "8"},
      {"cluster-subnet-create", "c1", "8", "v", "extra"},
      {"cluster-subnet-add", "c1"},
      {"cluster-subnet-add", "c1", "s1", "extra"},
      {"cluster-user-subnet-add", "c1", "10.1.2.0/29"},
      {"cluster-user-subnet-rm"},
  };
  for (const auto& line : lines) {
    Result r = Run(line);
    EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << line[0] << ": " << r.out;
    // The usage text must be that of the command that was run, not a general one.
    EXPECT_NE(r.out.find("cv tq " + line[0]), std::string::npos) << r.out;
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(SubnetCommands, OnlyTheFourSizesAreAccepted) {
  // The size is compared as text: "08" and "8 " are refused although they would read as 8, so it
  // is neither parsed nor trimmed.
  for (const char* size : {"24", "08", "128", "8 ", ""}) {
    Result r = Run({"cluster-subnet-create", "c1", size, "2234940"});
    EXPECT_EQ(r.out,
              "FAILED\nThe size of the portable subnet requested to be created is invalid. It "
              "should be 8, 16, 32 or 64.\n\n")
        << "'" << size << "'";
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
}

// Two VLANs share a CIDR; only user-managed subnets on the named VLAN count, the last wins.
constexpr char kUserSubnets[] = R"([
  {"id":"v1","subnets":[{"id":"11","cidr":"10.1.2.0/29","is_byoip":true},
                        {"id":"12","cidr":"10.1.2.0/29","is_byoip":true},
                        {"id":"13","cidr":"10.9.9.0/29","is_byoip":false}]},
  {"id":"v2","subnets":[{"id":"21","cidr":"10.1.2.0/29","is_byoip":true}]}])";

TEST_F(SubnetCommands, UserSubnetRmRemovesTheLastUserManagedMatchOnTheVLAN) {
  // Subnets 11 and 12 both match the CIDR on v1, and the later one is removed. Subnet 21 has the
  // same CIDR but is on v2, so it does not count.
  http.On("GET", "/v1/clusters/c1/usersubnets", 200, kUserSubnets)
      .On("DELETE", "/v1/clusters/c1/usersubnets/12/vlans/v1", 204, "");
  Result r = Run({"cluster-user-subnet-rm", "c1", "10.1.2.0/29", "v1"});
  EXPECT_EQ(r.out, "OK\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(SubnetCommands, UserSubnetRmRefusesPortableSubnetsAndOtherVLANs) {
  // Each pair misses on one point, in order: the subnet is not user-managed, the VLAN is unknown,
  // or the CIDR is merely the beginning of a real one.
  struct Case {
    const char* cidr;
    const char* vlan;
  } cases[] = {
      {"10.9.9.0/29", "v1"},  // ordered as a portable subnet
      {"10.1.2.0/29", "v3"},  // not on that VLAN
      {"10.1.2.0/2", "v1"},   // exact comparison only
  };
  for (const Case& c : cases) {
    // Set again for each case, as every run fetches the list once.
    http.On("GET", "/v1/clusters/c1/usersubnets", 200, kUserSubnets);
    Result r = Run({"cluster-user-subnet-rm", "c1", c.cidr, c.vlan});
    EXPECT_EQ(r.out,
              "FAILED\nNo such CIDR belonging to the specified private VLAN id is bound to this "
              "cluster. Run cv tq cluster-get c1 --showResources and verify the CIDR and VLAN "
              "id.\n\n")
        << c.cidr << " " << c.vlan;
    EXPECT_TRUE(r.failed);
  }
  // The lookups are expected here, so the list is not empty; what matters is that no DELETE was
  // sent.
  for (const auto& request : http.requests) EXPECT_EQ(request.method, "GET");
}

TEST_F(SubnetCommands, ServiceErrorsEndWithTheIncident) {
  // For the removal it is the lookup that fails, so no DELETE reply is needed.
  http.On("PUT", "/v1/clusters/nope/subnets/1500001", 404, kNotFound)
      .On("GET", "/v1/clusters/nope/usersubnets", 404, kNotFound);
  // These commands print no progress line, so the output starts with FAILED.
  const char* expected = "FAILED\n\nThe cluster could not be found. (E0006)\nIncident ID: i-9\n";
  Result r = Run({"cluster-subnet-add", "nope", "1500001"});
  EXPECT_EQ(r.out, expected);
  EXPECT_TRUE(r.failed);
  r = Run({"cluster-user-subnet-rm", "nope", "10.1.2.0/29", "v1"});
  EXPECT_EQ(r.out, expected);
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::test
