#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plugin/commands/resource/resource.h"
#include "tests/plugin/commands/command_fixture.h"

namespace tq::plugin::commands::resource {
namespace {

using sdk::plugin::CliResult;

// Stands in for cv: answers each argument line ("service keys inst") from its table and
// records the lines in order. A line without an answer fails the test.
class FakeCv : public sdk::plugin::CliCommander {
 public:
  // Sets the answer of a cv run that started, whatever its exit status. A second call for the same
  // line replaces the first, and the returned reference lets calls be chained.
  FakeCv& On(const std::string& line, const std::string& out, int exit_status = 0) {
    CliResult r;
    r.out = out;
    r.exit_status = exit_status;
    answers_[line] = r;
    return *this;
  }
  // Sets the answer of a cv run that could not start: `why` is the start error and `err` the error
  // text that comes with it.
  FakeCv& Unstartable(const std::string& line, const std::string& why, const std::string& err) {
    CliResult r;
    r.start_error = why;
    r.err = err;
    answers_[line] = r;
    return *this;
  }

  // Joins the arguments with single blanks, so {"service", "keys", "db"} is looked up as "service
  // keys db". An argument that itself holds a blank would look the same as two arguments.
  CliResult CliExec(const std::string& name, const std::vector<std::string>& args) override {
    EXPECT_EQ(name, "cv");
    std::string line;
    for (const std::string& arg : args) line += (line.empty() ? "" : " ") + arg;
    // Recorded before the lookup, so a line without an answer also appears in the list.
    calls.push_back(line);
    auto it = answers_.find(line);
    if (it != answers_.end()) return it->second;
    // ADD_FAILURE marks the test as failed but does not stop it, so the command under test still
    // needs a result; it gets one that reads as a failed start.
    ADD_FAILURE() << "unexpected cv " << line;
    CliResult none;
    none.start_error = "unexpected";
    return none;
  }

  std::vector<std::string> calls;

 private:
  std::map<std::string, CliResult> answers_;
};

// The key's JSON as bind sends it: the lines joined without their line ends.
const char kKeyJSON[] = R"({ "apikey":"s3cr3t", "endpoints":{"public":"https://db.example"}})";

// What cv prints for a key: a progress line, then the key's JSON spread over lines.
std::string KeyShowOutput() {
  // The blanks after the line ends stay when the lines are joined, which is why kKeyJSON has a
  // blank after its first brace and after its first comma. The nested endpoints object means that
  // the last "{" in the output is not where the key begins.
  return "Getting key kube-db in instance db as user@example.com...\n\n"
         "{\n \"apikey\":\"s3cr3t\",\n \"endpoints\":{\"public\":\"https://db.example\"}}\n";
}

// Fixture that connects the commands to a FakeCv and starts out as an ordinary account; a test
// calls Dedicated() to switch.
class Services : public test::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // The commander refers to the member itself, so a test can assign a new FakeCv to cv between
    // cases and the commands go on using it.
    commander = &cv;
  }
  // Must be called before Run, since the setting is what sends the commands down the path that
  // uses cv.
  void Dedicated() { context.fake_config()->data["api-is-dedicated"] = "true"; }

  // The JSON body of the request number `i`.
  Json Body(size_t i) { return Json::parse(http.requests.at(i).body); }

  FakeCv cv;
};

// The second entry has an empty key name, which the tables show as "-".
const char kTwoServices[] =
    R"([{"servicename":"db","serviceid":"id-1","servicekeyname":"kube-db","namespace":"default"},)"
    R"({"servicename":"mq","serviceid":"id-2","servicekeyname":"","namespace":"prod"}])";

TEST_F(Services, ListingOnAnOrdinaryAccount) {
  // The namespace is the last part of the path: default when no option is given, none for all
  // namespaces. The same two entries are returned each time and both are printed, so the command
  // does not filter the reply by namespace itself.
  http.On("GET", "/v1/clusters/c1/services/default", 200, kTwoServices);
  http.On("GET", "/v1/clusters/c1/services", 200, kTwoServices);
  http.On("GET", "/v1/clusters/c1/services/prod", 200, kTwoServices);

  EXPECT_EQ(Run({"cluster-services", "c1"}).out,
            "OK\n"
            "Service   Instance GUID   Key       Namespace   \n"
            "db        id-1            kube-db   default   \n"
            "mq        id-2            -         prod   \n");
  // The blank heading row is as wide as the cells below it: 2+3 for the name, 4+3 for the ID, 7+3
  // for the key and 3 for the unpadded last column, 25 in all.
  EXPECT_EQ(Run({"cluster-services", "c1", "--all-namespaces", "-s"}).out,
            "                         \n"
            "db   id-1   kube-db   default   \n"
            "mq   id-2   -         prod   \n");
  // The blanks around the namespace are trimmed, since the request has to reach the path ending in
  // /prod.
  Result json = Run({"cluster-services", "c1", "-n", " prod ", "--json"});
  EXPECT_EQ(Json::parse(json.out), Json::parse(kTwoServices));
  // Comparing parsed JSON ignores layout, so this prefix adds the check on the four-blank indent
  // and on servicename coming first.
  EXPECT_EQ(json.out.rfind("[\n    {\n        \"servicename\": \"db\",", 0), 0u);

  Result usage = Run({"cluster-services", "c1", "c2"});
  EXPECT_TRUE(usage.failed);
  EXPECT_EQ(usage.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u);
  EXPECT_TRUE(cv.calls.empty());
}

TEST_F(Services, AnEmptyListingSaysSoEvenWithJSON) {
  http.On("GET", "/v1/clusters/c1/services/dev", 200, "[]");
  // A null body counts as an empty list, not as an error.
  http.On("GET", "/v1/clusters/c1/services", 200, "null");
  EXPECT_EQ(Run({"cluster-services", "c1", "--namespace", "dev", "--json"}).out,
            "There are no bound services in the dev namespace.\n");
  EXPECT_EQ(Run({"cluster-services", "c1", "--all-namespaces"}).out,
            "There are no bound services in any of the namespaces.\n");
}

TEST_F(Services, BindAndUnbindOnAnOrdinaryAccount) {
  http.On("POST", "/v1/clusters/c1/services", 201,
          R"({"serviceInstanceGUID":"id-1","namespaceID":"default","secretName":"binding-db"})");
  http.On("DELETE", "/v1/clusters/c1/services/default/db", 204, "");

  // The fourth argument is passed over.
  EXPECT_EQ(Run({"cluster-service-bind", "c1", "default", "db", "ignored"}).out,
            "Binding service instance to namespace...\nOK\nNamespace:\tdefault\n"
            "Secret name:\tbinding-db\n");
  // The instance goes out as typed, here a name, although the field is called a GUID. The two key
  // fields are sent as empty strings, not left out.
  EXPECT_EQ(Body(0), (Json{{"serviceInstanceGUID", "db"},
                           {"namespaceID", "default"},
                           {"serviceKeyJSON", ""},
                           {"serviceKeyGUID", ""}}));
  EXPECT_EQ(Run({"cluster-service-unbind", "c1", "default", "db"}).out,
            "Unbinding service instance...\nOK\n");

  Result bind = Run({"cluster-service-bind", "c1", "default"});
  EXPECT_EQ(bind.out.rfind("FAILED\nIncorrect Usage.\n\n", 0), 0u) << bind.out;
  Result unbind = Run({"cluster-service-unbind", "c1", "default"});
  // Unbind prints its progress line before it checks the arguments, while bind checks them first;
  // that is why only this prefix starts with the progress line.
  EXPECT_EQ(unbind.out.rfind("Unbinding service instance...\nFAILED\nIncorrect Usage.\n\n", 0), 0u)
      << unbind.out;
  // An instance that looks like an option only matters where cv is run.
  http.On("DELETE", "/v1/clusters/c1/services/default/-x", 204, "");
  // The "--" ends the options, so that -x is read as the instance.
  EXPECT_FALSE(Run({"cluster-service-unbind", "--", "c1", "default", "-x"}).failed);
  EXPECT_TRUE(cv.calls.empty());
}

TEST_F(Services, DedicatedListingNamesServicesAsCvShowsThem) {
  Dedicated();
  http.On("GET", "/v1/clusters/c1/services/default", 200,
          R"([{"servicename":"a","serviceid":"id-1","servicekeyname":"k1","namespace":"default"},)"
          R"({"servicename":"b","serviceid":"id-2","servicekeyname":"k2","namespace":"default"},)"
          R"({"servicename":"c","serviceid":"id-3","servicekeyname":"k3","namespace":"default"},)"
          R"({"servicename":"d","serviceid":"-id","servicekeyname":"k4","namespace":"default"}])");
  // One answer for each outcome: the text after "Service:" is trimmed and replaces the name; a
  // failing exit status marks the service as deleted and turns its ID and key into "-"; output
  // without that heading leaves the name c from the reply.
  cv.On("service show id-1", "Showing...\n\nname:    a\nService:   Cloudant NoSQL DB  \nplan: x\n")
      .On("service show id-2", "FAILED\nService instance id-2 not found\n", 1)
      .On("service show id-3", "Showing...\nno such heading\n");
  EXPECT_EQ(Run({"cluster-services", "c1"}).out,
            "OK\n"
            "Service                      Instance GUID   Key   Namespace   \n"
            "Cloudant NoSQL DB            id-1            k1    default   \n"
            "b Service Has Been Deleted   -               -     default   \n"
            "c                            id-3            k3    default   \n"
            "d                            -id             k4    default   \n");
  // An ID that cv would take for an option is not passed to it.
  EXPECT_EQ(cv.calls, (std::vector<std::string>{"service show id-1", "service show id-2",
                                                "service show id-3"}));
}

// Covers the choice of key. Without any key kube-db is created; if kube-db is listed it is used
// even when another name comes before it; otherwise the first name below the "name" heading is
// taken.
TEST_F(Services, DedicatedBindFindsOrCreatesTheKeyAndSendsItsJSON) {
  struct Case {
    const char* name;
    std::string keys_output;
    bool creates;
    const char* key;
  } cases[] = {
      {"no key", "Getting keys...\n\nNo service key for service instance db\n", true, "kube-db"},
      {"the bind key", "Getting keys...\n\nname\nother\nkube-db\n", false, "kube-db"},
      {"only other keys", "Getting keys...\n\nname\nfirst\nsecond\n", false, "first"},
  };
  Dedicated();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv = FakeCv();
    // Without this, Body(0) would still read the request of the first case.
    http.requests.clear();
    // The key-create answer is set in each case, needed or not, so it is the comparison of calls
    // below that shows when no key was created.
    cv.On("service keys db", c.keys_output)
        .On("service key-create db kube-db", "Creating key...\nOK\n")
        .On(std::string("service key-show db ") + c.key, KeyShowOutput());
    http.On("POST", "/v1/dedicated/clusters/c1/services", 201,
            R"({"namespaceID":"default","secretName":"binding-db"})");
    Result r = Run({"cluster-service-bind", "c1", "default", "db"});
    EXPECT_EQ(r.out,
              "Binding service instance to namespace...\nOK\nNamespace:\tdefault\n"
              "Secret name:\tbinding-db\n");
    std::vector<std::string> calls = {"service keys db"};
    if (c.creates) calls.push_back("service key-create db kube-db");
    calls.push_back(std::string("service key-show db ") + c.key);
    EXPECT_EQ(cv.calls, calls);
    // An assertion and not an expectation, because Body(0) would throw without a request.
    ASSERT_EQ(http.requests.size(), 1u);
    EXPECT_EQ(Body(0), (Json{{"serviceInstanceGUID", "db"},
                             {"namespaceID", "default"},
                             {"serviceKeyJSON", kKeyJSON},
                             {"serviceKeyGUID", c.key}}));
  }
}

// Each case stops bind at a different step of its cv sequence. The answers double as the expected
// number of calls, so give a case only the lines that it really reaches.
TEST_F(Services, DedicatedBindFailuresEndBeforeTheService) {
  struct Case {
    const char* name;
    std::string instance;
    std::map<std::string, CliResult> answers;
    std::string message;
  };
  // Builds the result of a run that started; a failed start is built by hand below.
  auto out = [](std::string text, int status = 0) {
    CliResult r;
    r.out = std::move(text);
    r.exit_status = status;
    return r;
  };
  CliResult unstartable;
  unstartable.start_error = "cv: No such file or directory";
  Case cases[] = {
      {"key-show without JSON",
       "db",
       {{"service keys db", out("name\nkube-db\n")},
        {"service key-show db kube-db", out("FAILED\nNo such key\n", 1)}},
       "Unable to parse the service key json.: "},
      {"keys failing",
       "db",
       {{"service keys db", out("Getting keys...\nFAILED\nService instance db not found\n", 1)}},
       "Unable to get the service key: Getting keys... FAILED Service instance db not found"},
      {"key-create failing",
       "db",
       {{"service keys db", out("No service key\n")},
        {"service key-create db kube-db", out("FAILED\n", 1)}},
       "There was an issue creating the service key, verify that the service instance: db is "
       "correct."},
      {"cv missing", "db", {{"service keys db", unstartable}}, "cv: No such file or directory: "},
      {"an instance like an option",
       "-h",
       {},
       "The service instance '-h' is not valid: a service instance name or ID cannot begin with "
       "'-'."},
  };
  Dedicated();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv = FakeCv();
    for (const auto& [line, answer] : c.answers) {
      // On cannot carry a start error, so the two kinds of answer are passed on separately.
      if (answer.Started()) {
        cv.On(line, answer.out, answer.exit_status);
      } else {
        cv.Unstartable(line, answer.start_error, "");
      }
    }
    // The "--" lets the instance "-h" through as an argument; the other cases do not depend on it.
    Result r = Run({"cluster-service-bind", "--", "c1", "default", c.instance});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.out, "Binding service instance to namespace...\nFAILED\n" + c.message + "\n\n");
    // With no line allowed outside the table, a equal count shows that bind went as far as the
    // case intends and no further. The empty table of the last case means that cv is not run at
    // all.
    EXPECT_EQ(cv.calls.size(), c.answers.size());
  }
  // The requests are not cleared between cases, so this one check covers the whole loop.
  EXPECT_TRUE(http.requests.empty());
}

// The reply to the DELETE names the recorded key and says whether it may go. A key is first looked
// up with key-show and deleted only if that finds one made by bind. An empty recorded name falls
// back to kube-db, a name starting with "-" is treated as absent without running cv, and a false
// flag skips cv altogether.
TEST_F(Services, DedicatedUnbindDeletesOnlyTheKeyBindCreated) {
  struct Case {
    const char* name;
    const char* answer;
    std::vector<std::string> calls;
    std::string out;
  } cases[] = {
      {"the bind key",
       R"({"serviceKeyGUID":"kube-db","serviceKeyShouldBeDeleted":true})",
       {"service key-show db kube-db", "service key-delete -f db kube-db"},
       "\nOK\n"},
      {"a key not created by bind",
       R"({"serviceKeyGUID":"first","serviceKeyShouldBeDeleted":true})",
       {"service key-show db first"},
       "The service key was not created by bind so it will not be deleted.\nOK\n"},
      {"a recorded key already gone",
       R"({"serviceKeyGUID":"gone","serviceKeyShouldBeDeleted":true})",
       {"service key-show db gone"},
       "The key indicated in the annotation was already absent.\nOK\n"},
      {"a recorded key like an option",
       R"({"serviceKeyGUID":"-f","serviceKeyShouldBeDeleted":true})",
       {},
       "The key indicated in the annotation was already absent.\nOK\n"},
      {"no recorded key, the bind key there",
       R"({"serviceKeyGUID":"","serviceKeyShouldBeDeleted":true})",
       {"service key-show db kube-db", "service key-delete -f db kube-db"},
       "\nOK\n"},
      {"the key must stay",
       R"({"serviceKeyGUID":"kube-db","serviceKeyShouldBeDeleted":false})",
       {},
       "OK\nThe service key was not deleted as it is bound to another namespace.\n"},
  };
  Dedicated();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv = FakeCv();
    // The answers are the same for each case, so the expected calls are what tells a kept key from
    // a deleted one.
    cv.On("service key-show db kube-db", KeyShowOutput())
        .On("service key-show db first", "{\"apikey\":\"x\"}\n")
        .On("service key-show db gone", "FAILED\nThe key gone was not found\n", 1)
        .On("service key-delete -f db kube-db", "Deleting key...\nOK\n");
    http.On("DELETE", "/v1/dedicated/clusters/c1/services/default/db", 200, c.answer);
    Result r = Run({"cluster-service-unbind", "c1", "default", "db"});
    // A key that is absent or left in place is only a remark in the output; the command still
    // succeeds.
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.out, "Unbinding service instance...\n" + c.out);
    EXPECT_EQ(cv.calls, c.calls);
  }
}

TEST_F(Services, DedicatedUnbindFailures) {
  Dedicated();
  // With no recorded key and kube-db not found either, the text differs from the one for a
  // recorded key that is gone, and the command still ends in OK.
  cv.On("service key-show db kube-db", "Getting key...\nFAILED\n", 1);
  http.On("DELETE", "/v1/dedicated/clusters/c1/services/default/db", 200,
          R"({"serviceKeyGUID":"","serviceKeyShouldBeDeleted":true})");
  EXPECT_EQ(Run({"cluster-service-unbind", "c1", "default", "db"}).out,
            "Unbinding service instance...\nThe service key could not be found or did not match "
            "the format for a key created by bind and will not be deleted.\nOK\n");

  // A failed deletion fails the command; the binding is gone by then.
  cv = FakeCv();
  cv.On("service key-show db kube-db", KeyShowOutput())
      .On("service key-delete -f db kube-db", "FAILED\n", 1);
  http.On("DELETE", "/v1/dedicated/clusters/c1/services/default/db", 200,
          R"({"serviceKeyGUID":"kube-db","serviceKeyShouldBeDeleted":true})");
  Result failed = Run({"cluster-service-unbind", "c1", "default", "db"});
  EXPECT_TRUE(failed.failed);
  EXPECT_EQ(failed.out, "Unbinding service instance...\nFAILED\nexit status 1\n\n");

  // Refused before the service is asked.
  size_t sent = http.requests.size();
  Result refused = Run({"cluster-service-unbind", "--", "c1", "default", "-db"});
  EXPECT_EQ(refused.out,
            "Unbinding service instance...\nFAILED\nThe service instance '-db' is not valid: a "
            "service instance name or ID cannot begin with '-'.\n\n");
  EXPECT_EQ(http.requests.size(), sent);
  // Both calls, key-show and key-delete, belong to the run before; the refused one adds none.
  EXPECT_EQ(cv.calls.size(), 2u);
}

// Calls the parser directly. The cases show why neither the first nor the last "{" will do as the
// start: earlier lines may hold braces, objects may nest, and a string may contain "{", "}" or an
// escaped quote. Line ends are dropped from the result.
TEST(ServiceKeyJSON, TheObjectThatEndsTheOutputIsTakenWhole) {
  struct Case {
    std::string output;
    std::string json;
  } cases[] = {
      {"Getting key...\n{\n\"a\": \"b\"\n}\n", R"({"a": "b"})"},
      {"{ignored}\nGetting key...\n{\"a\":{\"b\":1}}\n", R"({"a":{"b":1}})"},
      {"Getting {key}...\n{\"p\":\"x{y\\\"}\"}\n", R"({"p":"x{y\"}"})"},
      // Text after the last "{" that does not end in an object is taken as it stands.
      {"a { b\n", "{ b"},
      {"{\"a\":1}\nOK\n", "{\"a\":1}OK"},
  };
  for (const Case& c : cases) {
    FakeCv cv;
    cv.On("service key-show i k", c.output);
    std::string json;
    // No error is returned for the last two cases either, though their text is not a JSON object;
    // a caller has to parse the text to find out.
    EXPECT_FALSE(getDedicatedServiceKeyDetails(cv, "i", "k", &json)) << c.output;
    EXPECT_EQ(json, c.json) << c.output;
  }
  FakeCv unstartable;
  // When cv cannot start, the start error becomes the message and the error text is handed back
  // through the output parameter.
  unstartable.Unstartable("service key-show i k", "cv: Permission denied", "some error text");
  std::string text;
  MaybeError err = getDedicatedServiceKeyDetails(unstartable, "i", "k", &text);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, "cv: Permission denied");
  EXPECT_EQ(text, "some error text");
}

}  // namespace
}  // namespace tq::plugin::commands::resource
