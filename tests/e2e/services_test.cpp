// cluster-services, cluster-service-bind and cluster-service-unbind against the emulator,
// with a fake cv first on PATH that keeps its service keys in files and records how it was
// called.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

// The fake cv. Keys of an instance are the lines of keys-INSTANCE; the files nojson,
// fail-delete, flood and gone-ID change its answers. Each call is appended to "calls" as
// its arguments, each followed by "|".
const char kFakeCv[] = R"sh(#!/bin/sh
dir=$(dirname "$0")
for a in "$@"; do printf '%s|' "$a"; done >> "$dir/calls"
echo >> "$dir/calls"
[ "$1" = service ] || exit 2
case "$2" in
keys)
  echo "Getting keys for service instance $3 as user@example.com..."
  echo
  if [ -s "$dir/keys-$3" ]; then echo name; cat "$dir/keys-$3"; else echo "No service key for service instance $3"; fi
  if [ -f "$dir/flood" ]; then
    head -c 6000000 /dev/zero | tr '\0' x &
    head -c 6000000 /dev/zero | tr '\0' y >&2
    wait
  fi ;;
key-create)
  echo "Creating service key $4 for service instance $3..."
  echo "$4" >> "$dir/keys-$3"; echo OK ;;
key-show)
  echo "Getting key $4 for service instance $3..."
  if [ ! -f "$dir/nojson" ] && grep -qx -- "$4" "$dir/keys-$3" 2>/dev/null; then
    printf '\n{\n "apikey": "SECRET-%s",\n "endpoints": {"public": "https://%s.example"}\n}\n' "$4" "$3"
  else
    echo FAILED; echo "No service key $4 found"; exit 1
  fi ;;
key-delete)
  if [ -f "$dir/fail-delete" ]; then echo FAILED; exit 1; fi
  grep -vx -- "$5" "$dir/keys-$4" > "$dir/keys.tmp"; mv "$dir/keys.tmp" "$dir/keys-$4"; echo OK ;;
show)
  if [ -f "$dir/gone-$3" ]; then echo FAILED; echo "Service instance $3 not found"; exit 1; fi
  printf 'Showing service instance %s...\n\nname:      x\nService:   Friendly %s  \nPlan:      lite\n' "$3" "$(echo "$3" | cut -c1-4)" ;;
esac
)sh";

// The fake's show answer is named after the first four characters, so the two IDs differ there:
// this one becomes "Friendly aaaa".
const char kGuidA[] = "aaaaaaaa-1111-2222-3333-444444444444";
const char kGuidB[] = "bbbbbbbb-1111-2222-3333-444444444444";

class ServiceCommands : public ::testing::Test {
 protected:
  void Start(bool dedicated) {
    ASSERT_EQ(session_.Start(false, dedicated ? std::vector<std::string>{"--dedicated"}
                                              : std::vector<std::string>{}),
              "");
    ASSERT_EQ(session_.Login(), "");
    ASSERT_EQ(session_.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
    bin_ = MakeTempDir("tq-e2e-cv");
    test::WriteFile(bin_ + "/cv", kFakeCv);
    chmod((bin_ + "/cv").c_str(), 0755);
  }
  void TearDown() override {
    if (!bin_.empty()) fs::remove_all(bin_);
  }

  ProcessResult Run(const std::vector<std::string>& args,
                    std::map<std::string, std::string> env = {}) {
    // The fake's directory comes first so that it hides a real cv, and the rest of PATH stays
    // because the fake itself needs tools such as grep and head. A PATH given by the test is left
    // as it is, which is how a missing cv is produced.
    if (!env.count("PATH")) env["PATH"] = bin_ + ":" + getenv("PATH");
    return session_.Run(args, env);
  }

  void File(const std::string& name, const std::string& text = "") {
    test::WriteFile(bin_ + "/" + name, text);
  }
  std::string Read(const std::string& name) { return test::ReadFile(bin_ + "/" + name); }
  // The cv calls since the last look, one line each, arguments followed by "|".
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::istringstream in(Read("calls"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    fs::remove(bin_ + "/calls");
    return lines;
  }
  // The bodies of the binding requests the emulator received.
  std::vector<Json> BindBodies() {
    std::vector<Json> bodies;
    Json list = session_.emulator().Control("GET", "requests?path=/v1/dedicated/clusters/").json();
    for (const Json& r : list["requests"]) {
      if (r["method"] == "POST") bodies.push_back(Json::parse(r["body"].get<std::string>()));
    }
    return bodies;
  }

  ProcessResult Bind(const std::string& ns, const std::string& instance) {
    return Run({"cluster-service-bind", kCluster, ns, instance});
  }
  ProcessResult Unbind(const std::string& ns, const std::string& instance) {
    return Run({"cluster-service-unbind", kCluster, ns, instance});
  }

  static std::string BindOutput(const std::string& ns, const std::string& secret) {
    return "Binding service instance to namespace...\nOK\nNamespace:\t" + ns + "\nSecret name:\t" +
           secret + "\n";
  }

  EmulatorSession session_;
  std::string bin_;
};

TEST_F(ServiceCommands, OrdinaryAccountListsBindsAndUnbindsWithoutCv) {
  ASSERT_NO_FATAL_FAILURE(Start(false));
  ProcessResult r = Bind("default", "db");
  EXPECT_EQ(r.out, BindOutput("default", "binding-db"));
  EXPECT_EQ(r.exit_status, 0);

  r = Run({"cluster-services", kCluster});
  EXPECT_EQ(r.exit_status, 0);
  // Compares only the beginning, up to the service name, so the generated instance GUID is not
  // fixed by the test.
  EXPECT_EQ(
      r.out.rfind("OK\nService   Instance GUID                          Key       Namespace   \n"
                  "db        ",
                  0),
      0u)
      << r.out;

  r = Run({"cluster-services", kCluster, "--namespace", "prod"});
  EXPECT_EQ(r.out, "There are no bound services in the prod namespace.\n");

  r = Unbind("default", "db");
  EXPECT_EQ(r.out, "Unbinding service instance...\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  // With nothing bound, even --json prints the plain sentence.
  r = Run({"cluster-services", kCluster, "--all-namespaces", "--json"});
  EXPECT_EQ(r.out, "There are no bound services in any of the namespaces.\n");
  // The record has not been read before in this test, so this covers all of its commands.
  EXPECT_TRUE(Calls().empty());
}

TEST_F(ServiceCommands, DedicatedBindCreatesOrReusesAKeyAndSendsItsJSON) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // Three starting points: mq already has the key that bind would name "kube-" plus the instance,
  // es has two keys of other names, and db has none.
  File("keys-mq", "kube-mq\n");
  File("keys-es", "first\nsecond\n");

  EXPECT_EQ(Bind("default", "db").out, BindOutput("default", "binding-db"));
  // No key is listed for db, so one is created and then shown to get its JSON.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"service|keys|db|", "service|key-create|db|kube-db|",
                                               "service|key-show|db|kube-db|"}));
  EXPECT_EQ(Read("keys-db"), "kube-db\n");

  EXPECT_EQ(Bind("default", "mq").out, BindOutput("default", "binding-mq"));
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"service|keys|mq|", "service|key-show|mq|kube-mq|"}));

  EXPECT_EQ(Bind("default", "es").out, BindOutput("default", "binding-es"));
  // Any existing key will do, whatever its name: the first one listed is taken, "second" is
  // ignored and nothing is created.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"service|keys|es|", "service|key-show|es|first|"}));

  std::vector<Json> bodies = BindBodies();
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0]["serviceKeyGUID"], "kube-db");
  EXPECT_EQ(bodies[2]["serviceKeyGUID"], "first");
  // serviceKeyJSON is a string that itself holds JSON, so it is parsed before comparing and its
  // spacing does not matter. The fake prints a "Getting key" line ahead of the object; that the
  // parse succeeds shows the line was cut off.
  EXPECT_EQ(Json::parse(bodies[2]["serviceKeyJSON"].get<std::string>()),
            (Json{{"apikey", "SECRET-first"}, {"endpoints", {{"public", "https://es.example"}}}}));
}

TEST_F(ServiceCommands, DedicatedListingAsksCvForEachName) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // With the keys in place, bind reuses them and the listing can expect known key names.
  File(std::string("keys-") + kGuidA, std::string("kube-") + kGuidA + "\n");
  File(std::string("keys-") + kGuidB, std::string("kube-") + kGuidB + "\n");
  ASSERT_EQ(Bind("default", kGuidA).exit_status, 0);
  ASSERT_EQ(Bind("default", kGuidB).exit_status, 0);
  Calls();
  // Set only after binding, so that the instance vanishes while its binding remains. The listing
  // then makes up a name from the first eight characters of the ID, "instance-bbbbbbbb", and shows
  // "-" for the GUID and the key.
  File(std::string("gone-") + kGuidB);

  ProcessResult r = Run({"cluster-services", kCluster});
  EXPECT_EQ(r.out, std::string("OK\n") +
                       "Service                                      Instance GUID         "
                       "                 Key                                         Namespace   \n"
                       "Friendly aaaa                                " +
                       kGuidA + "   kube-" + kGuidA +
                       "   default   \n"
                       "instance-bbbbbbbb Service Has Been Deleted   -                     "
                       "                 -                                           default   \n");
  EXPECT_EQ(r.exit_status, 0);
  // One show call for each instance, and none left over from the binds, whose record was dropped
  // above.
  EXPECT_EQ(Calls(), (std::vector<std::string>{std::string("service|show|") + kGuidA + "|",
                                               std::string("service|show|") + kGuidB + "|"}));
}

TEST_F(ServiceCommands, DedicatedUnbindDeletesOnlyTheKeyBindCreated) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  File("keys-es", "first\n");
  // The first bind creates kube-db and the second, in prod, reuses it, so one key serves two
  // bindings. The es binding uses a key that was there before.
  ASSERT_EQ(Bind("default", "db").exit_status, 0);
  ASSERT_EQ(Bind("prod", "db").exit_status, 0);
  ASSERT_EQ(Bind("default", "es").exit_status, 0);
  Calls();

  // The key still serves the binding in prod.
  ProcessResult r = Unbind("default", "db");
  EXPECT_EQ(r.out,
            "Unbinding service instance...\nOK\n"
            "The service key was not deleted as it is bound to another namespace.\n");
  // As the key is still in use, cv is not called at all.
  EXPECT_TRUE(Calls().empty());

  r = Unbind("default", "es");
  EXPECT_EQ(r.out,
            "Unbinding service instance...\n"
            "The service key was not created by bind so it will not be deleted.\nOK\n");
  // The key is looked at but no key-delete follows, because "first" is not the name bind would
  // have given, kube-es.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"service|key-show|es|first|"}));
  EXPECT_EQ(Read("keys-es"), "first\n");

  // Makes the fake's key-delete end with status 1, which the command reports in its own output as
  // "exit status 1".
  File("fail-delete");
  r = Unbind("prod", "db");
  EXPECT_EQ(r.out, "Unbinding service instance...\nFAILED\nexit status 1\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  fs::remove(bin_ + "/fail-delete");

  // The binding went before the deletion failed; bind again and unbind with success.
  ASSERT_EQ(Bind("prod", "db").exit_status, 0);
  // Drops the calls of the failed unbind and of the new bind, so that only the next unbind is
  // compared.
  Calls();
  r = Unbind("prod", "db");
  EXPECT_EQ(r.out, "Unbinding service instance...\n\nOK\n");
  EXPECT_EQ(r.exit_status, 0);
  // prod held the last binding on this key, so it is now deleted; -f keeps cv from asking for
  // confirmation.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"service|key-show|db|kube-db|",
                                               "service|key-delete|-f|db|kube-db|"}));
  // The fake removed the only line, so the key is gone from the instance.
  EXPECT_EQ(Read("keys-db"), "");
}

TEST_F(ServiceCommands, DedicatedBindFailuresEndBeforeTheServiceIsAsked) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // Makes the fake's key-show print FAILED instead of JSON, so bind stops with nothing it could
  // send.
  File("nojson");
  ProcessResult r = Bind("default", "db");
  EXPECT_EQ(r.out,
            "Binding service instance to namespace...\nFAILED\n"
            "Unable to parse the service key json.: \n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  // Forgets the calls of the failed bind, so the check further down covers just the commands that
  // must not reach cv.
  Calls();

  r = Run({"cluster-service-bind", kCluster, "default", "db"}, {{"PATH", "/nonexistent-tq-bin"}});
  EXPECT_EQ(r.out,
            "Binding service instance to namespace...\nFAILED\n"
            "cv: No such file or directory: \n\n\n");
  EXPECT_EQ(r.exit_status, 1);

  // The "--" ends the options, so "--help" arrives as the instance name. It is refused because cv
  // gets the instance as an argument and could take it for an option.
  r = Run({"cluster-service-bind", "--", kCluster, "default", "--help"});
  EXPECT_EQ(r.out,
            "Binding service instance to namespace...\nFAILED\nThe service instance '--help' is "
            "not valid: a service instance name or ID cannot begin with '-'.\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  // The same rule for unbind; -f is also the flag that it passes to key-delete itself.
  r = Run({"cluster-service-unbind", "--", kCluster, "default", "-f"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(BindBodies().empty());
  // Unlike BindBodies this looks at every method, so a request sent by the refused unbind would
  // show up too.
  Json unbinds = session_.emulator().Control("GET", "requests?path=/v1/dedicated/clusters/").json();
  EXPECT_TRUE(unbinds["requests"].empty()) << unbinds.dump();
}

TEST_F(ServiceCommands, ACvFloodingBothStreamsDoesNotStopTheBind) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  File("keys-db", "kube-db\n");
  // The fake's keys answer now adds 6,000,000 bytes on each stream, written at the same time. That
  // is far more than a pipe holds, so reading one stream to its end before the other would leave
  // both sides waiting.
  File("flood");
  ProcessResult r = Bind("default", "db");
  EXPECT_EQ(r.out, BindOutput("default", "binding-db"));
  EXPECT_EQ(r.exit_status, 0);
}

TEST_F(ServiceCommands, ATracedDedicatedBindShowsNeitherTheKeyNorTheToken) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  Json host = EmulatorSession::ReadJSONFile(session_.HostConfigPath());
  std::string token = host["IAMToken"].get<std::string>();
  // Cuts off the scheme, so the bare token is found wherever it is printed. Without a space, find
  // returns npos, adding 1 wraps to 0 and the whole string is kept.
  token = token.substr(token.find(' ') + 1);
  std::string refresh = host["IAMRefreshToken"].get<std::string>();
  // An empty string is found in any text, so the searches below need a real value.
  ASSERT_FALSE(token.empty());

  ProcessResult r =
      Run({"cluster-service-bind", kCluster, "default", "db"}, {{"CORVEL_TRACE", "true"}});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  // Shows first that the trace was written and holds the bind request; otherwise the missing
  // secrets would prove nothing.
  EXPECT_NE(r.err.find("REQUEST:"), std::string::npos);
  EXPECT_NE(r.err.find("POST /v1/dedicated/clusters/cluster-00001/services"), std::string::npos)
      << r.err;
  // The fake builds the apikey as "SECRET-" plus the key's name, here kube-db. Both streams are
  // searched, as a secret must not move from the trace into the normal output.
  for (const std::string& secret : {std::string("SECRET-kube-db"), token, refresh}) {
    EXPECT_EQ(r.err.find(secret), std::string::npos) << secret;
    EXPECT_EQ(r.out.find(secret), std::string::npos) << secret;
  }
  // The key did reach the service.
  std::vector<Json> bodies = BindBodies();
  ASSERT_EQ(bodies.size(), 1u);
  // Without this, a bind that sent no key at all would also pass the search for secrets.
  EXPECT_NE(bodies[0]["serviceKeyJSON"].get<std::string>().find("SECRET-kube-db"),
            std::string::npos);
}

}  // namespace
}  // namespace tq::test
