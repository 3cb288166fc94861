// locations, machine-types, vlans, subnets and messages run as the host runs them, against
// the emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/emulator_process.h"

namespace tq::test {
namespace {

// GoogleTest builds a new fixture for each test, so answers, messages or a dedicated account set
// in one test never reach the next. An assertion that fails in SetUp also keeps the test body from
// running without a login.
class InfrastructureCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
  }

  // Replaces the emulator's reply to GET on one path with the given JSON and status. The path must
  // be the one the command requests, including any location in it; otherwise the command gets the
  // emulator's normal reply and the test fails on its output.
  void Answer(const std::string& path, const Json& json, int status = 200) {
    ControlAnswer a = session_.emulator().Control(
        "POST", "answers",
        Json{{"method", "GET"}, {"path", path}, {"status", status}, {"json", json}});
    ASSERT_EQ(a.status, 201) << a.body;
  }

  EmulatorSession session_;
};

TEST_F(InfrastructureCommands, LocationsOfTheTargetedRegion) {
  // Each cell is followed by three spaces, and the last column is not padded to its heading:
  // "Location" is 8 wide, yet "dal10" gets just the three spaces. With -s the "OK" line goes and
  // the heading row stays as a blank row.
  EXPECT_EQ(session_.Run({"locations"}).out, "OK\nLocation   \ndal10   \ndal12   \ndal13   \n");
  EXPECT_EQ(session_.Run({"locations", "-s"}).out, "   \ndal10   \ndal12   \ndal13   \n");
  ProcessResult r = session_.Run({"locations", "--json"});
  EXPECT_EQ(r.out, "[\n    \"dal10\",\n    \"dal12\",\n    \"dal13\"\n]");
  EXPECT_EQ(r.exit_status, 0);
  // The region travels in "X-Region"; an alias names its region too.
  EXPECT_EQ(session_.Run({"locations", "-s"}, {{"region", "frankfurt"}}).out,
            "   \nfra02   \nfra04   \n");
}

TEST_F(InfrastructureCommands, MachineTypesInTheServicesOrder) {
  // The rows must keep the order in which the service sends them. Sorting by name would put
  // b1c.4x16 first and b2c.16x64 before b2c.4x16, so this expected table also catches a sort added
  // to the command.
  ProcessResult r = session_.Run({"machine-types", "dal10"});
  EXPECT_EQ(r.out,
            "OK\n"
            "Name         Cores   Memory   Network Speed   OS             Server Type   Storage   "
            "Secondary Storage   \n"
            "u2c.2x4      2       4GB      1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "u1c.2x4      2       4GB      1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "mb1c.4x32    4       32GB     1000Mbps        UBUNTU_16_64   physical      1000GB    "
            "2000GB   \n"
            "b2c.4x16     4       16GB     1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "b2c.16x64    16      64GB     1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "b2c.32x128   32      128GB    1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "b2c.56x242   56      242GB    1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n"
            "b1c.4x16     4       16GB     1000Mbps        UBUNTU_16_64   virtual       25GB      "
            "100GB   \n");
  EXPECT_EQ(r.exit_status, 0);

  // The table has no column for deprecation, so the flag is checked through the JSON form. Index 1
  // is u1c.2x4, the second row above, which ties both outputs to the same order.
  Json listed = Json::parse(session_.Run({"machine-types", "dal10", "--json"}).out);
  ASSERT_EQ(listed.size(), 8u);
  EXPECT_EQ(listed[1]["name"], "u1c.2x4");
  EXPECT_EQ(listed[1]["deprecated"], true);
  EXPECT_EQ(listed[0]["deprecated"], false);

  // The location argument is required, and leaving it out ends with status 1. The rfind call with
  // position 0 is a prefix test, so the usage text that follows the heading is not compared.
  r = session_.Run({"machine-types", "-s"});
  EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

// With -s the blank headings take no width: columns are as wide as their cells.
TEST_F(InfrastructureCommands, VLANsAndSubnets) {
  // The Name cells are empty but the heading still sets the width: after the 7 digits of the ID
  // come 3 separating spaces, then 4 + 3 for the empty name, 10 in all before the number.
  EXPECT_EQ(session_.Run({"vlans", "dal12"}).out,
            "OK\n"
            "ID        Name   Number   Type      Router   \n"
            "2234942          1102     private   bcr01a.dal12   \n"
            "2234943          1103     public    fcr01a.dal12   \n");
  // The heading row is 33 spaces, each column being its widest cell plus 3: ID 7 + 3, Name 0 + 3,
  // Number 4 + 3, Type 7 + 3, and 3 for the last column, which is not padded. That is 10 + 3 + 7 +
  // 10 + 3.
  EXPECT_EQ(session_.Run({"vlans", "dal12", "-s"}).out,
            std::string(33, ' ') + "\n" +
                "2234942      1102   private   bcr01a.dal12   \n"
                "2234943      1103   public    fcr01a.dal12   \n");
  Json vlans = Json::parse(session_.Run({"vlans", "dal12", "--json"}).out);
  EXPECT_EQ(vlans[1]["properties"]["primary_router"], "fcr01a.dal12");

  // No location is given, so the listing covers subnets on VLANs of several locations. Bound
  // Cluster is empty in every row, which leaves 6 spaces after "private": 3 end the Type column
  // and 3 follow the empty cell.
  EXPECT_EQ(session_.Run({"subnets"}).out,
            "OK\n"
            "ID        Network           Gateway        VLAN ID   Type      Bound Cluster   \n"
            "1500001   10.176.0.64/29    10.176.0.65    2234940   private      \n"
            "1500002   169.60.0.128/29   169.60.0.129   2234941   public       \n"
            "1500003   10.176.0.192/29   10.176.0.193   2234942   private      \n"
            "1500004   169.60.1.0/29     169.60.1.1     2234943   public       \n"
            "1500005   10.176.1.64/29    10.176.1.65    2234944   private      \n"
            "1500006   169.60.1.128/29   169.60.1.129   2234945   public       \n");
  Json subnets = Json::parse(session_.Run({"subnets", "--json"}).out);
  ASSERT_EQ(subnets.size(), 6u);
  EXPECT_EQ(subnets[0]["properties"]["display_label"], "10.176.0.64/29");
}

TEST_F(InfrastructureCommands, ADedicatedAccountUsesItsOwnLocation) {
  // After this the account has dal13 alone. Asking for the VLANs of dal10 is then not an error:
  // the rows that come back are those of dal13, as their router names show.
  ASSERT_EQ(
      session_.emulator().Control("PUT", "dedicated", Json{{"datacenters", {"dal13"}}}).status,
      204);
  EXPECT_EQ(session_.Run({"locations", "-s"}).out, "   \ndal13   \n");
  EXPECT_EQ(session_.Run({"vlans", "dal10", "-s"}).out,
            std::string(33, ' ') + "\n" +
                "2234944      1104   private   bcr01a.dal13   \n"
                "2234945      1105   public    fcr01a.dal13   \n");
}

TEST_F(InfrastructureCommands, ServiceErrorsShowTheIncident) {
  const Json error = {{"incidentID", "5c6d"},
                      {"code", "E0500"},
                      {"description", "The infrastructure account is not reachable."},
                      {"type", "Infrastructure"}};
  // The text is built from the description, the code in parentheses and the incident ID; the type
  // field is not shown. The blank line after FAILED belongs to the format, and the whole output is
  // compared.
  const std::string failure =
      "FAILED\n\nThe infrastructure account is not reachable. (E0500)\nIncident ID: 5c6d\n\n";
  // Each command is paired with the resource it reads. The subnets case adds --json to show that a
  // failure is still printed as plain text in that mode.
  struct Case {
    std::vector<std::string> args;
    std::string path;
  } cases[] = {
      {{"locations"}, "/v1/datacenters"},
      {{"machine-types", "dal10"}, "/v1/datacenters/dal10/machine-types"},
      {{"vlans", "dal10"}, "/v1/datacenters/dal10/vlans"},
      {{"subnets", "--json"}, "/v1/subnets"},
  };
  for (const Case& c : cases) {
    Answer(c.path, error, 500);
    ProcessResult r = session_.Run(c.args);
    EXPECT_EQ(r.out, failure) << c.path;
    EXPECT_EQ(r.exit_status, 1);
  }
  // The emulator's own answer for a location of another region.
  ProcessResult r = session_.Run({"machine-types", "fra02"});
  // The code after the parenthesis and the incident ID come from the emulator, so the test
  // compares the text before the code and then just looks for the incident line.
  EXPECT_EQ(r.out.rfind("FAILED\n\nThe location 'fra02' is not a location of us-south. (", 0), 0u)
      << r.out;
  EXPECT_NE(r.out.find("\nIncident ID: "), std::string::npos) << r.out;
  EXPECT_EQ(r.exit_status, 1);
}

TEST_F(InfrastructureCommands, MessagesOfTheRegionAndAFailureEndsWithStatusOne) {
  EXPECT_EQ(session_.Run({"messages"}).out, "There are currently no active messages.\n");
  session_.emulator().Control("PUT", "messages",
                              Json::array({Json{{"id", "1"}, {"message", "Maintenance tonight"}},
                                           Json{{"id", "2"}, {"message", "New zones"}}}));
  session_.emulator().Control("PUT", "messages?region=eu-gb",
                              Json::array({Json{{"id", "3"}, {"message", "London only"}}}));
  ProcessResult r = session_.Run({"messages"});
  EXPECT_EQ(r.out, "Maintenance tonight\n\nNew zones\n\n");
  EXPECT_EQ(session_.Run({"messages"}, {{"region", "eu-gb"}}).out, "London only\n\n");

  Answer("/v1/messages", Json{{"incidentID", "1"}, {"code", "E1"}, {"description", "x"}}, 503);
  r = session_.Run({"messages"}, {{"CORVEL_TQ_RETRIES", "0"}});
  EXPECT_EQ(r.out,
            "Could not retrieve the user messages at this time. Try again later. If the problem "
            "persists contact Nuvari Cloud support.\n");
  EXPECT_EQ(r.exit_status, 1);
}

}  // namespace
}  // namespace tq::test
