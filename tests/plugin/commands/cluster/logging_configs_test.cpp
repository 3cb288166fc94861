// logging-config-get, logging-config-create, logging-config-update and logging-config-rm.
#include <gtest/gtest.h>

#include "tests/plugin/commands/command_fixture.h"

namespace tq::test {
namespace {

using LoggingCommands = CommandTest;

// Each column is as wide as its longest cell plus three spaces. Host is 15 wide here because
// "logs.example" has 12 characters, so the constant fits only tables whose longest host has that
// length. The last column is not padded to its heading: "syslog" is followed by just three spaces.
const char kNamespaceHeading[] = "Namespace   Host           Port   Protocol   \n";

TEST_F(LoggingCommands, CreateForANamespaceWritesItInPlaceWithTheSyslogPort) {
  // Creating for a namespace is a PUT on that namespace's own address, unlike a log source, which
  // is a POST.
  http.On("PUT", "/v1/logging/c1/loggingconfig/namespaces/default", 200,
          R"({"namespace":"default","loggingType":"syslog","remoteLogServer":"logs.example",)"
          R"("remoteLogPort":514,"logSource":"namespaces","id":"n-1"})");
  // The input is deliberately untidy: " default " must be trimmed and "SysLog" lowered before they
  // reach the path and the body. No --port is given, so 514 is sent.
  Result r = Run({"logging-config-create", "c1", "-n", " default ", "--type", "SysLog",
                  "--hostname", "logs.example"});
  EXPECT_EQ(r.out,
            "Creating logging configuration for namespaces logs in cluster c1...\n"
            "OK\n" +
                std::string(kNamespaceHeading) + "default     logs.example   514    syslog   \n");
  EXPECT_FALSE(r.failed);
  ASSERT_EQ(http.requests.size(), 1u);
  // The port is a number in the body, and the id appears only in the reply.
  EXPECT_EQ(Json::parse(http.requests[0].body), (Json{{"namespace", "default"},
                                                      {"loggingType", "syslog"},
                                                      {"remoteLogServer", "logs.example"},
                                                      {"remoteLogPort", 514},
                                                      {"logSource", "namespaces"}}));
}

TEST_F(LoggingCommands, CreateForALogSourcePostsItAndShowsTheServicesIdAndPaths) {
  // The log source is the last part of the path. The id and paths in this reply are not in the
  // request, so seeing them in the table proves that it is built from the reply.
  http.On("POST", "/v1/logging/c1/loggingconfig/application", 201,
          R"({"loggingType":"syslog","remoteLogServer":"10.0.0.5","remoteLogPort":5514,)"
          R"("logSource":"application","id":"a-1","logSourcePaths":["/var/log/a","/var/log/b"]})");
  Result r = Run({"logging-config-create", "c1", "--logsource", "application", "--type", "syslog",
                  "--hostname", "10.0.0.5", "--port", "5514"});
  EXPECT_EQ(r.out,
            "Creating logging configuration for application logs in cluster c1...\n"
            "OK\n"
            "Id    Source        Host       Port   Protocol   Paths   \n"
            "a-1   application   10.0.0.5   5514   syslog     /var/log/a,/var/log/b   \n");
  ASSERT_EQ(http.requests.size(), 1u);
  // The port given as the text "5514" becomes the integer 5514, and no namespace key is sent for a
  // log source.
  EXPECT_EQ(Json::parse(http.requests[0].body), (Json{{"loggingType", "syslog"},
                                                      {"remoteLogServer", "10.0.0.5"},
                                                      {"remoteLogPort", 5514},
                                                      {"logSource", "application"}}));
}

TEST_F(LoggingCommands, CreateWithAnotherProtocolSendsNoHostOrPort) {
  // The reply has no host, port or paths, which the table below shows as "-", 0 and "-".
  http.On("POST", "/v1/logging/c1/loggingconfig/worker", 201,
          R"({"loggingType":"nuvari","logSource":"worker","id":"w-1"})");
  Result r = Run({"logging-config-create", "c1", "--logsource", "worker", "--type", "nuvari",
                  "--hostname", "ignored", "--port", "99"});
  EXPECT_EQ(r.out,
            "Creating logging configuration for worker logs in cluster c1...\n"
            "OK\n"
            "Id    Source   Host   Port   Protocol   Paths   \n"
            "w-1   worker   -      0      nuvari     -   \n");
  ASSERT_EQ(http.requests.size(), 1u);
  // Host and port belong to syslog. With another type the values given on the command line are
  // dropped without an error, and the keys are absent rather than empty.
  EXPECT_EQ(Json::parse(http.requests[0].body),
            (Json{{"loggingType", "nuvari"}, {"logSource", "worker"}}));
}

TEST_F(LoggingCommands, UpdateWithoutNamespaceOrSourceAppliesToAllNamespaces) {
  // "*" takes the place of a namespace name in the path, in the body and in the progress line.
  http.On("PUT", "/v1/logging/c1/loggingconfig/namespaces/*", 200,
          R"({"namespace":"*","loggingType":"syslog","remoteLogServer":"logs.example",)"
          R"("remoteLogPort":514,"logSource":"namespaces"})");
  // With neither -n nor --logsource, update falls back to all namespaces and says so before the
  // progress line. Create has no such fallback and demands --logsource instead.
  Result r = Run({"logging-config-update", "c1", "--type", "syslog", "--hostname", "logs.example"});
  EXPECT_EQ(r.out,
            "No namespace given, setting configuration for all namespaces.\n"
            "Updating log forwarding configuration for * in cluster c1...\n"
            "OK\n" +
                std::string(kNamespaceHeading) + "*           logs.example   514    syslog   \n");
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(Json::parse(http.requests[0].body)["logSource"], "namespaces");
  EXPECT_EQ(Json::parse(http.requests[0].body)["namespace"], "*");
}

TEST_F(LoggingCommands, UpdateOfALogSourceIsNamedByItsId) {
  // An existing log source configuration is addressed by source and id together, so update needs
  // both flags. The progress line names the id, not the source.
  http.On("PUT", "/v1/logging/c1/loggingconfig/worker/w-1", 200,
          R"({"loggingType":"syslog","remoteLogServer":"h","remoteLogPort":601,)"
          R"("logSource":"worker","id":"w-1","logSourcePaths":["/var/log/syslog"]})");
  Result r = Run({"logging-config-update", "c1", "--id", "w-1", "--logsource", "worker", "--type",
                  "syslog", "--hostname", "h", "--port", "601"});
  EXPECT_EQ(r.out,
            "Updating log forwarding configuration for w-1 in cluster c1...\n"
            "OK\n"
            "Id    Source   Host   Port   Protocol   Paths   \n"
            "w-1   worker   h      601    syslog     /var/log/syslog   \n");
  EXPECT_FALSE(r.failed);
}

// One configuration of each kind and one with an empty source, which counts as a namespace.
constexpr char kListed[] = R"([
  {"namespace":"default","loggingType":"syslog","remoteLogServer":"h1","remoteLogPort":514,
   "logSource":"namespaces","id":"n-1"},
  {"loggingType":"syslog","remoteLogServer":"h2","remoteLogPort":601,"logSource":"worker",
   "id":"w-1","logSourcePaths":["/var/log/syslog","/var/log/auth.log"]},
  {"namespace":"kube-system","loggingType":"syslog","remoteLogServer":"h3","remoteLogPort":514},
  {"loggingType":"nuvari","logSource":"application","id":"a-1"}])";

TEST_F(LoggingCommands, GetShowsBothSectionsOrTheOneTheFilterNames) {
  const std::string progress = "Retrieving cluster c1 logging configurations...\nOK\n";
  // Source is 14 wide because of "application" (11 characters plus three). This heading therefore
  // fits just the unfiltered listing.
  const std::string sources_heading = "Id    Source        Host   Port   Protocol   Paths   \n";
  const std::string worker_row =
      "w-1   worker        h2     601    syslog     /var/log/syslog,/var/log/auth.log   \n";
  // The kube-system entry has no logSource in kListed, yet it must be listed here.
  const std::string namespaces =
      "Container Log Namespace Configurations\n"
      "Namespace     Host   Port   Protocol   \n"
      "default       h1     514    syslog   \n"
      "kube-system   h3     514    syslog   \n";
  // One reply for each of the three runs. The address is the same with and without --logsource, so
  // the filter is applied to the fetched list and not by the service.
  http.On("GET", "/v1/logging/c1/loggingconfig", 200, kListed, 3);

  Result r = Run({"logging-config-get", "c1"});
  // Log sources come first and end with a blank line, then the namespaces follow with no blank
  // line after them.
  EXPECT_EQ(r.out, progress +
                       ("Logging Configurations\n" + sources_heading + worker_row +
                        "a-1   application   -      0      nuvari     -   \n\n") +
                       namespaces);

  r = Run({"logging-config-get", "c1", "--logsource", "worker"});
  // Without the "application" row the Source column shrinks to 9, the length of "worker" plus
  // three, so the heading is spelled out again.
  EXPECT_EQ(r.out,
            progress + ("Logging Configurations\n"
                        "Id    Source   Host   Port   Protocol   Paths   \n"
                        "w-1   worker   h2     601    syslog     /var/log/syslog,/var/log/auth.log"
                        "   \n\n"));

  // The filter value is trimmed. The log source section disappears along with its title.
  r = Run({"logging-config-get", "c1", "--logsource", " namespaces "});
  EXPECT_EQ(r.out, progress + namespaces);
}

TEST_F(LoggingCommands, RmByNamespaceIgnoresTheIdAndRmByIdLooksTheSourceUp) {
  // The first run uses just the namespace removal. The second has only an id, so it fetches the
  // list, finds that w-1 belongs to "worker" and builds the last address from that.
  http.On("DELETE", "/v1/logging/c1/loggingconfig/namespaces/default", 204, "")
      .On("GET", "/v1/logging/c1/loggingconfig", 200, kListed)
      .On("DELETE", "/v1/logging/c1/loggingconfig/worker/w-1", 204, "");
  // When both flags are given the namespace wins, and the progress line names it instead of the
  // id.
  Result r = Run({"logging-config-rm", "c1", "--namespace", "default", "--id", "w-1"});
  EXPECT_EQ(r.out,
            "Deleting log forwarding configuration for default in cluster c1...\n"
            "OK\n");
  r = Run({"logging-config-rm", "c1", "--id", "w-1"});
  EXPECT_EQ(r.out, "Deleting logging configuration w-1 in cluster c1...\nOK\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(LoggingCommands, MissingArgumentsAndFlagsFailBeforeAnyRequest) {
  // The cases also fix the order of the checks: a missing --type is reported before the rest, and
  // create asks for --logsource before --hostname. An update with --logsource but no --id gets the
  // usage text, since the id is part of the address.
  struct Case {
    std::vector<std::string> line;
    const char* message;  // null: the usage text
  } cases[] = {
      {{"logging-config-get"}, nullptr},
      {{"logging-config-create", "--type", "syslog"}, nullptr},
      {{"logging-config-update", "--type", "syslog"}, nullptr},
      {{"logging-config-rm", "--id", "w-1"}, nullptr},
      {{"logging-config-create", "c1", "-n", "default"}, "Parameter --type is required"},
      {{"logging-config-update", "c1"}, "Parameter --type is required"},
      {{"logging-config-create", "c1", "--type", "syslog"}, "Parameter --logsource is required"},
      {{"logging-config-create", "c1", "-n", "default", "--type", "syslog"},
       "Parameter --hostname is required"},
      {{"logging-config-update", "c1", "--type", "syslog", "-n", "default"},
       "Parameter --hostname is required"},
      {{"logging-config-update", "c1", "--type", "syslog", "--logsource", "worker", "--hostname",
        "h"},
       nullptr},
      {{"logging-config-rm", "c1"}, "Parameter --namespace or --id is required"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.line);
    if (c.message == nullptr) {
      // Only the start is compared, because the usage text that follows differs from command to
      // command.
      EXPECT_EQ(r.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << c.line[0] << r.out;
    } else {
      // The whole output is compared, which also shows that no progress line is printed before the
      // flags have been checked.
      EXPECT_EQ(r.out, std::string("FAILED\n") + c.message + "\n\n");
    }
    EXPECT_TRUE(r.failed);
  }
  // The list is not cleared between cases, so one check at the end covers them all.
  EXPECT_TRUE(http.requests.empty());
}

TEST_F(LoggingCommands, ServiceErrorsComeAfterTheProgressLine) {
  // The same listing call fails for "nope" and succeeds for c1, which serves the two runs below in
  // turn.
  http.On("GET", "/v1/logging/nope/loggingconfig", 404,
          R"({"incidentID":"i-7","code":"E0006","description":"The cluster could not be found.",)"
          R"("type":"BadRequest"})")
      .On("GET", "/v1/logging/c1/loggingconfig", 200, kListed);
  Result r = Run({"logging-config-get", "nope"});
  // The progress line is printed before the request, so FAILED follows it. The service's
  // description, code and incident are shown, but not its type.
  EXPECT_EQ(r.out,
            "Retrieving cluster nope logging configurations...\nFAILED\n\n"
            "The cluster could not be found. (E0006)\nIncident ID: i-7\n");
  EXPECT_TRUE(r.failed);

  // An ID the cluster does not have is found out before any removal.
  r = Run({"logging-config-rm", "c1", "--id", "x-9"});
  // This error comes from the command itself, after a successful listing that has no x-9, so there
  // is no code or incident ID.
  EXPECT_EQ(r.out,
            "Deleting logging configuration x-9 in cluster c1...\nFAILED\n"
            "Logging configuration not found.\n\n");
  EXPECT_TRUE(r.failed);
}

}  // namespace
}  // namespace tq::test
