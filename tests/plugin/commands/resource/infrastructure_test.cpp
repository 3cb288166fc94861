#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands {
namespace {

const char kServiceError[] =
    R"({"incidentID":"inc-7","code":"E0404","description":"No such location.","type":"General"})";
// The text printed for the reply above: the description with the code in parentheses, then the
// incident ID on its own line. The type is not shown.
const char kServiceFailure[] = "FAILED\n\nNo such location. (E0404)\nIncident ID: inc-7\n";

class InfrastructureCommands : public test::CommandTest {};

TEST_F(InfrastructureCommands, LocationsAsTableSilentAndJSON) {
  http.On("GET", "/v1/datacenters", 200, R"(["dal10","dal12"])", 3);
  // Cells in the last column are not padded to the heading's width, so dal10 is followed by three
  // blanks, not six.
  EXPECT_EQ(Run({"locations"}).out, "OK\nLocation   \ndal10   \ndal12   \n");
  EXPECT_EQ(Run({"locations", "-s"}).out, "   \ndal10   \ndal12   \n");
  EXPECT_EQ(Run({"locations", "--json"}).out, "[\n    \"dal10\",\n    \"dal12\"\n]");
}

TEST_F(InfrastructureCommands, DedicatedAccountsUseTheirOwnLocations) {
  context.fake_config()->data["api-is-dedicated"] = "true";
  // One of the two answers serves the locations run, the other the vlans run, which reads this
  // list to find ded01.
  http.On("GET", "/v1/dedicated/datacenter", 200, R"(["ded01","ded02"])", 2);
  EXPECT_EQ(Run({"locations", "-s"}).out, "   \nded01   \nded02   \n");
  // The argument is ignored: the first dedicated location is used.
  http.On("GET", "/v1/datacenters/ded01/vlans", 200, "[]");
  // Silent mode keeps the heading row but blanks it: five columns without rows give 5 * 3 = 15
  // blanks.
  EXPECT_EQ(Run({"vlans", "dal10", "-s"}).out, std::string(15, ' ') + "\n");

  // With an empty list there is no first location to fall back on, so the command ends as a usage
  // error.
  http.On("GET", "/v1/dedicated/datacenter", 200, "[]");
  Result r = Run({"machine-types"});
  EXPECT_TRUE(r.failed);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test that
  // leaves the usage text open.
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << r.out;
}

TEST_F(InfrastructureCommands, MachineTypesKeepTheOrderReceivedDeprecatedIncluded) {
  const char body[] =
      R"([{"name":"b1c.16x64","cores":"16","memory":"64GB","networkSpeed":"1000Mbps","os":"UBUNTU_16_64",)"
      R"("serverType":"virtual","storage":"100GB","secondaryStorage":"","deprecated":true},)"
      R"({"name":"u2c.2x4","cores":"2","memory":"4GB","networkSpeed":"1000Mbps","os":"UBUNTU_16_64",)"
      R"("serverType":"virtual","storage":"25GB","secondaryStorage":"100GB"}])";
  http.On("GET", "/v1/datacenters/dal10/machine-types", 200, body, 2);
  EXPECT_EQ(Run({"machine-types", "dal10"}).out,
            "OK\n"
            "Name        Cores   Memory   Network Speed   OS             Server Type   Storage   "
            "Secondary Storage   \n"
            "b1c.16x64   16      64GB     1000Mbps        UBUNTU_16_64   virtual       100GB     "
            "   \n"
            "u2c.2x4     2       4GB      1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n");
  std::string json = Run({"machine-types", "dal10", "--json"}).out;
  EXPECT_NE(json.find("\"deprecated\": true"), std::string::npos) << json;
  // The second entry has no deprecated field, yet the JSON output writes it as false.
  EXPECT_NE(json.find("\"deprecated\": false"), std::string::npos) << json;
  EXPECT_LT(json.find("b1c.16x64"), json.find("u2c.2x4"));
}

TEST_F(InfrastructureCommands, ALocationIsNeededOnAPublicAccount) {
  for (const char* command : {"machine-types", "vlans"}) {
    Result r = Run({command});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find("public account"), std::string::npos) << r.out;
  }
}

TEST_F(InfrastructureCommands, VLANsUseTheFirstArgument) {
  http.On(
      "GET", "/v1/datacenters/dal12/vlans", 200,
      R"([{"id":"2234945","type":"private","properties":{"name":"","primary_router":"bcr01a.dal12",)"
      R"("vlan_number":"1207","location":"dal12"}}])");
  EXPECT_EQ(Run({"vlans", "dal12", "dal10"}).out,
            "OK\nID        Name   Number   Type      Router   \n"
            "2234945          1207     private   bcr01a.dal12   \n");
}

TEST_F(InfrastructureCommands, SubnetsShowTheLabelAndAnEmptyCellWhenUnbound) {
  http.On(
      "GET", "/v1/subnets", 200,
      R"([{"id":"1502","type":"public","vlan_id":"2234947","ip_addresses":["10.0.0.1"],)"
      R"("properties":{"display_label":"10.0.0.0/29","gateway":"10.0.0.1","bound_cluster":""}}])");
  // Six blanks follow "public": three end its own cell and three are the empty last cell, which
  // gets no dash.
  EXPECT_EQ(Run({"subnets"}).out,
            "OK\nID     Network       Gateway    VLAN ID   Type     Bound Cluster   \n"
            "1502   10.0.0.0/29   10.0.0.1   2234947   public      \n");
}

TEST_F(InfrastructureCommands, ServiceErrorsFailWithTheIncident) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"locations"}, "/v1/datacenters"},
      {{"machine-types", "mars1"}, "/v1/datacenters/mars1/machine-types"},
      {{"vlans", "mars1"}, "/v1/datacenters/mars1/vlans"},
      {{"subnets"}, "/v1/subnets"},
  };
  for (const Case& c : cases) {
    http.On("GET", c.path, 404, kServiceError);
    Result r = Run(c.args);
    EXPECT_EQ(r.out, kServiceFailure) << c.path;
    EXPECT_TRUE(r.failed);
  }
}

TEST_F(InfrastructureCommands, MessagesThatCannotBeFetchedFailWithPlainWords) {
  http.On("GET", "/v1/messages", 200,
          R"([{"id":"1","message":"Maintenance tonight"},{"id":"2","message":"New zones"}])");
  EXPECT_EQ(Run({"messages"}).out, "Maintenance tonight\n\nNew zones\n\n");
  http.On("GET", "/v1/messages", 200, "[]");
  EXPECT_EQ(Run({"messages"}).out, "There are currently no active messages.\n");
  http.On("GET", "/v1/messages", 500, kServiceError);
  Result r = Run({"messages"});
  EXPECT_EQ(r.out,
            "Could not retrieve the user messages at this time. Try again later. If the problem "
            "persists contact Nuvari Cloud support.\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::plugin::commands
