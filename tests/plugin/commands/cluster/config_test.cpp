#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "plugin/commands/cluster/cluster.h"
#include "tests/plugin/commands/command_fixture.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/zip_writer.h"

namespace tq::plugin::commands::cluster {
namespace {

// The line, or "error: " and the error's text.
std::string Line(const std::string& path, const std::string& os, bool shell) {
  auto line = KubeconfigLine(path, os, shell);
  // Folding both outcomes into one string lets the tables below compare accepted and refused paths
  // in the same way.
  return !line ? "error: " + line.error().message : *line;
}

TEST(KubeconfigLine, WindowsAndPosixForms) {
  struct Case {
    const char* path;
    const char* os;
    bool shell;
    const char* line;
  } cases[] = {
      {"C:/Users/jo/.corvel/plugins/tessaro/clusters/c1/kube-config-c1.yml", "windows", false,
       "SET KUBECONFIG=C:\\Users\\jo\\.corvel\\plugins\\tessaro\\clusters\\c1\\kube-config-c1.yml"},
      {"C:\\Users\\jo\\.corvel\\plugins\\tessaro/clusters/c1/kube-config-c1.yml", "windows", true,
       "export KUBECONFIG=/C/Users/jo/.corvel/plugins/tessaro/clusters/c1/kube-config-c1.yml"},
      {"C:\\Users\\Jo Doe\\.corvel\\clusters/c1/k.yml", "windows", false,
       "SET \"KUBECONFIG=C:\\Users\\Jo Doe\\.corvel\\clusters\\c1\\k.yml\""},
      {"C:\\Users\\Jo Doe\\.corvel\\clusters/c1/k.yml", "windows", true,
       "export KUBECONFIG=/\"C/Users/Jo Doe/.corvel/clusters/c1/k.yml\""},
      // Repeated separators, "." and ".." are resolved; ".." stops at the root.
      {"D:\\a\\\\b\\.\\..\\c//k.yml", "windows", false, "SET KUBECONFIG=D:\\a\\c\\k.yml"},
      {"C:\\..\\k.yml", "windows", false, "SET KUBECONFIG=C:\\k.yml"},
      {"\\\\server\\share\\x\\..\\k.yml", "windows", false,
       "SET KUBECONFIG=\\\\server\\share\\k.yml"},
      {"/home/jo/.corvel/plugins/tessaro/clusters/c1/k.yml", "linux", false,
       "export KUBECONFIG=/home/jo/.corvel/plugins/tessaro/clusters/c1/k.yml"},
      {"/home/jo//x/./../clusters/c1/k.yml", "linux", true,
       "export KUBECONFIG=/home/jo/clusters/c1/k.yml"},
      {"/home/Jo Doe/clusters/c1/k.yml", "linux", true,
       "export KUBECONFIG=\"/home/Jo Doe/clusters/c1/k.yml\""},
      {"/Users/jo/clusters/c:1/k.yml", "darwin", false,
       "export KUBECONFIG=/Users/jo/clusters/c:1/k.yml"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Line(c.path, c.os, c.shell), c.line) << c.path << " " << c.os;
  }
  EXPECT_EQ(BuildOS(), "linux");
}

using test::Shells;

// Paths with characters a shell treats specially, as a hostile archive or an odd home
// directory gives them.
struct HostilePath {
  const char* path;
  const char* posix;  // the export line elsewhere than on Windows
};
// Used by two tests, one comparing the text of the line and one evaluating it in shells, so a new
// row is checked both ways. Special characters lead to single quotes around the whole path. A
// single quote inside closes the quoting, is written as \' and opens it again, so it's becomes
// 'it'\''s'. A path whose only unusual character is a space keeps the double-quoted form, but a
// space together with a special character takes single quotes.
const HostilePath kHostile[] = {
    {"/h/c/kube-config-$(touch PWNED).yml",
     "export KUBECONFIG='/h/c/kube-config-$(touch PWNED).yml'"},
    {"/h/c/kube-config-a;touch${IFS}PWNED.yml",
     "export KUBECONFIG='/h/c/kube-config-a;touch${IFS}PWNED.yml'"},
    {"/h/c/kube-config-`touch PWNED`.yml",
     "export KUBECONFIG='/h/c/kube-config-`touch PWNED`.yml'"},
    {"/h/c/it's.yml", R"(export KUBECONFIG='/h/c/it'\''s.yml')"},
    {"/h/c/''.yml", R"(export KUBECONFIG='/h/c/'\'''\''.yml')"},
    {"/h/c/*.yml", "export KUBECONFIG='/h/c/*.yml'"},
    {"/h/c/a?[b].yml", "export KUBECONFIG='/h/c/a?[b].yml'"},
    {"/h/c/~root.yml", "export KUBECONFIG='/h/c/~root.yml'"},
    {"/h/c:~/k.yml", "export KUBECONFIG='/h/c:~/k.yml'"},
    {"/h/c/a&b|c>d<e.yml", "export KUBECONFIG='/h/c/a&b|c>d<e.yml'"},
    {R"(/h/c/"$HOME"\x!#{a,b}.yml)", R"(export KUBECONFIG='/h/c/"$HOME"\x!#{a,b}.yml')"},
    {"/home/Jo Doe/$(touch PWNED).yml", "export KUBECONFIG='/home/Jo Doe/$(touch PWNED).yml'"},
    {"/home/j\xc3\xb6rg/k.yml", "export KUBECONFIG='/home/j\xc3\xb6rg/k.yml'"},
    // Ordinary characters stay as they were.
    {"/h/c/a+b,c@d%e=f:g_h-i.yml", "export KUBECONFIG=/h/c/a+b,c@d%e=f:g_h-i.yml"},
    {"/home/Jo Doe/k.yml", "export KUBECONFIG=\"/home/Jo Doe/k.yml\""},
};

TEST(KubeconfigLine, PosixFormQuotesEverySpecialCharacter) {
  for (const HostilePath& h : kHostile) {
    EXPECT_EQ(Line(h.path, "linux", false), h.posix) << h.path;
  }
  // The POSIX form of a Windows path is quoted the same way.
  EXPECT_EQ(Line(R"(C:\Users\jo\kube-config-$(touch PWNED).yml)", "windows", true),
            "export KUBECONFIG='/C/Users/jo/kube-config-$(touch PWNED).yml'");
  // Here the single quotes enclose the whole path. With only a space in it, the double quote would
  // open after the first slash instead, as in the forms tested above.
  EXPECT_EQ(Line(R"(C:\Users\Jo Doe\it's.yml)", "windows", true),
            R"(export KUBECONFIG='/C/Users/Jo Doe/it'\''s.yml')");
}

TEST(KubeconfigLine, EvaluatedLinesSetExactlyThePathAndRunNothing) {
  const std::string dir = test::MakeTempDir("kubeconfig_line");
  for (const std::string& shell : Shells()) {
    for (const HostilePath& h : kHostile) {
      test::ProcessSpec spec;
      spec.program = shell;
      spec.args = {"-c", R"(eval "$1" && printf %s "$KUBECONFIG")", "sh", h.posix};
      spec.working_dir = dir;
      test::ProcessResult r = test::RunProcess(spec);
      ASSERT_EQ(r.start_error, "") << shell;
      EXPECT_EQ(r.exit_status, 0) << shell << " " << h.path << "\n" << r.err;
      EXPECT_EQ(r.out, h.path) << shell;
      EXPECT_FALSE(std::filesystem::exists(dir + "/PWNED")) << shell << " " << h.path;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(KubeconfigLine, CommandShellFormQuotesMetacharactersAndRefusesWhatItWouldExpand) {
  struct Case {
    const char* path;
    const char* line;  // null: refused
  } cases[] = {
      {R"(C:\Users\jo\a&b.yml)", R"(SET "KUBECONFIG=C:\Users\jo\a&b.yml")"},
      {R"(C:\Users\Jo (Doe)\k^1|2<3>4.yml)", R"(SET "KUBECONFIG=C:\Users\Jo (Doe)\k^1|2<3>4.yml")"},
      // Characters the command shell takes literally.
      {R"(C:\a\$x;`y`'z~=,+[1]{2}@#.yml)", R"(SET KUBECONFIG=C:\a\$x;`y`'z~=,+[1]{2}@#.yml)"},
      {R"(C:\Jo Doe\$x.yml)", R"(SET "KUBECONFIG=C:\Jo Doe\$x.yml")"},
      {R"(C:\Users\100%\k.yml)", nullptr},
      {R"(C:\Users\hi!\k.yml)", nullptr},
      {R"(C:\Users\a"b\k.yml)", nullptr},
  };
  for (const Case& c : cases) {
    std::string line = Line(c.path, "windows", false);
    if (c.line != nullptr) {
      EXPECT_EQ(line, c.line) << c.path;
    } else {
      EXPECT_EQ(line.rfind("error: The configuration was stored at ", 0), 0u) << line;
    }
  }
  EXPECT_EQ(Line(R"(C:\Users\100%\k.yml)", "windows", false),
            R"(error: The configuration was stored at "C:\\Users\\100%\\k.yml", but that path )"
            "cannot be written safely into the KUBECONFIG line.");
}

TEST(KubeconfigLine, ControlCharactersAreRefusedInEveryForm) {
  // Besides newline, carriage return and tab, these cover the escape character, DEL (0x7F) and
  // U+009B, a control character that takes two bytes in UTF-8. Looking only for bytes below 0x20
  // would miss the last two.
  for (const char* path : {"/h/a\nb.yml", "/h/a\rb.yml", "/h/a\tb.yml", "/h/a\x1b[2Jb.yml",
                           "/h/a\x7f.yml", "/h/a\xc2\x9b.yml"}) {
    for (const auto& [os, shell] :
         {std::pair{"linux", false}, std::pair{"windows", false}, std::pair{"windows", true}}) {
      std::string line = Line(path, os, shell);
      // The path is reported as it was given, even for Windows, with its control characters
      // escaped. A raw newline would split the message, which the next check rules out.
      EXPECT_EQ(line.rfind("error: The configuration was stored at \"/h/a", 0), 0u) << line;
      EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
  }
  EXPECT_EQ(Line("/h/a\nb.yml", "linux", false),
            R"(error: The configuration was stored at "/h/a\nb.yml", but that path cannot be )"
            "written safely into the KUBECONFIG line.");
}

class ClusterConfigCommand : public test::CommandTest {
 protected:
  void SetUp() override {
    test::CommandTest::SetUp();
    root = test::MakeTempDir("cluster config");
    context.plugin_directory = root + "/tessaro";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  // An archive with a configuration and a certificate below one top directory. That directory's
  // name does not appear in the stored path: kubeConfig-c1/kube-config-c1.yml ends up as
  // clusters/c1/kube-config-c1.yml.
  static std::string Archive() {
    return test::MakeZip({{"kubeConfig-c1/kube-config-c1.yml", "apiVersion: v1\n"},
                          {"kubeConfig-c1/ca.pem", "PEM"}});
  }

  std::string root;
};

TEST_F(ClusterConfigCommand, PrintsTheSuccessAndTheQuotedExportLine) {
  http.On("GET", "/v1/clusters/c1/config", 200, Archive());
  Result r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out,
            "OK\nThe configuration for c1 was downloaded successfully. Export environment "
            "variables to start using Kubernetes.\n\nexport KUBECONFIG=\"" +
                root + "/tessaro/clusters/c1/kube-config-c1.yml\"\n");
  EXPECT_FALSE(r.failed);
}

TEST_F(ClusterConfigCommand, MergeAddsTheContextInsteadOfPrintingTheLine) {
  test::ScopedEnv home("HOME", (root + "/home").c_str());
  test::ScopedEnv kubeconfig("KUBECONFIG", nullptr);
  http.On("GET", "/v1/clusters/c1/config", 200,
          test::MakeZip({{"kubeConfig-c1/kube-config-c1.yml",
                          "clusters: [{name: c1, cluster: {certificate-authority: ca.pem}}]\n"
                          "users: [{name: u, user: {token: t}}]\n"
                          "contexts: [{name: c1, context: {cluster: c1, user: u}}]\n"},
                         {"kubeConfig-c1/ca.pem", "PEM"}}));
  Result r = Run({"cluster-config", "c1", "--merge"});
  EXPECT_EQ(r.out, "OK\nThe configuration for c1 was added to " + root +
                       "/home/.kube/config.\nThe current context is now c1.\n");
  EXPECT_FALSE(r.failed);
  std::string merged = test::ReadFile(root + "/home/.kube/config");
  EXPECT_NE(merged.find("certificate-authority: " + root + "/tessaro/clusters/c1/ca.pem\n"),
            std::string::npos)
      << merged;
  EXPECT_NE(merged.find("current-context: c1\n"), std::string::npos) << merged;
}

// With --export the success text is left out and the line is the whole output. The --admin flag
// changes both the request path and the directory, which becomes c1-admin, but not the file name.
// With --yaml the reply is the file itself and not an archive, and it is stored under the same
// name as the archive's file.
TEST_F(ClusterConfigCommand, ExportPrintsOnlyTheLineForEachForm) {
  struct Case {
    std::vector<std::string> flags;
    const char* path;
    std::string body;
    // The path expected below the clusters directory.
    const char* stored;
  } cases[] = {
      {{}, "/v1/clusters/c1/config", Archive(), "c1/kube-config-c1.yml"},
      {{"--admin"}, "/v1/clusters/c1/config/admin", Archive(), "c1-admin/kube-config-c1.yml"},
      {{"--yaml"}, "/v1/clusters/c1/config?format=yaml", "y", "c1/kube-config-c1.yml"},
      {{"--yaml", "--admin"},
       "/v1/clusters/c1/config/admin?format=yaml",
       "y",
       "c1-admin/kube-config-c1.yml"},
  };
  for (const Case& c : cases) {
    http.On("GET", c.path, 200, c.body);
    std::vector<std::string> line{"cluster-config", "c1", "--export"};
    line.insert(line.end(), c.flags.begin(), c.flags.end());
    Result r = Run(line);
    EXPECT_EQ(r.out, "export KUBECONFIG=\"" + root + "/tessaro/clusters/" + c.stored + "\"\n");
  }
}

TEST_F(ClusterConfigCommand, FailuresPrintTheirText) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{}, "FAILED\nCluster name or id is required.\n\n"},
      {{".."},
       "FAILED\nThe cluster name or ID \"..\" cannot be used as the name of its configuration "
       "directory.\n\n"},
      {{"a/b", "--yaml"},
       "FAILED\nThe cluster name or ID \"a/b\" cannot be used as the name of its configuration "
       "directory.\n\n"},
      {{"c1", "--merge", "--export"},
       "FAILED\nThe flags --merge and --export cannot be used together.\n\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> line{"cluster-config"};
    line.insert(line.end(), c.args.begin(), c.args.end());
    Result r = Run(line);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(r.failed);
  }
  EXPECT_TRUE(http.requests.empty());
  EXPECT_FALSE(std::filesystem::exists(root + "/tessaro"));

  http.On("GET", "/v1/clusters/c1/config", 401, "Unauthorized");
  Result r = Run({"cluster-config", "c1", "--export"});
  EXPECT_EQ(r.out,
            "FAILED\nError response from server. Status code: 401; message: Unauthorized\n\n");
  http.On("GET", "/v1/clusters/c2/config?format=yaml", 404,
          R"({"incidentID":"i-3","code":"E0006","description":"Not found.","type":"x"})");
  r = Run({"cluster-config", "c2", "--yaml"});
  EXPECT_EQ(r.out, "FAILED\n\nNot found. (E0006)\nIncident ID: i-3\n");
}

TEST_F(ClusterConfigCommand, WithAResultStreamOnlyTheLineGoesThere) {
  std::ostringstream line;
  // Must be set before Run. Without a result stream, as in the tests above, the line goes to the
  // ordinary output.
  result = &line;
  http.On("GET", "/v1/clusters/c1/config", 200,
          test::MakeZip({{"kubeConfig-c1/kube-config-$(touch PWNED).yml", "apiVersion: v1\n"}}));
  Result r = Run({"cluster-config", "c1", "--export"});
  EXPECT_EQ(r.out, "");
  // The file name from the archive is kept as it is, so its special characters must be quoted in
  // the line.
  EXPECT_EQ(line.str(), "export KUBECONFIG='" + root +
                            "/tessaro/clusters/c1/kube-config-$(touch PWNED).yml'\n");

  // Empties the stream, so that the check at the end sees only what the second run writes.
  line.str("");
  http.On("GET", "/v1/clusters/c2/config", 404,
          R"({"incidentID":"i-4","code":"E0006","description":"true; touch PWNED; #","type":"x"})");
  r = Run({"cluster-config", "c2", "--export"});
  EXPECT_TRUE(r.failed);
  // The description is itself shell text. It belongs in the ordinary output and must not reach the
  // result stream, whose content a caller may evaluate.
  EXPECT_EQ(r.out, "FAILED\n\ntrue; touch PWNED; # (E0006)\nIncident ID: i-4\n");
  EXPECT_EQ(line.str(), "");
}

// Keeps a long error page from flooding the terminal: only its first line is shown, without the
// 5000 characters that follow.
TEST_F(ClusterConfigCommand, AnErrorPageGivesTheStatusAndItsFirstLine) {
  http.On("GET", "/v1/clusters/c1/config", 502,
          "<html><head><title>502 Bad Gateway</title></head>\n<body>\n" + std::string(5000, 'x') +
              "\n</body></html>\n");
  Result r = Run({"cluster-config", "c1"});
  EXPECT_EQ(r.out,
            "FAILED\nError response from server. Status code: 502; message: "
            "<html><head><title>502 Bad Gateway</title></head>\n\n");
  // A first line that is itself too long is cut: of the 300 characters, 200 are shown, followed by
  // "...". The carriage return and the z after it do not appear.
  http.On("GET", "/v1/clusters/c1/config?format=yaml", 503, std::string(300, 'y') + "\r\nz");
  r = Run({"cluster-config", "c1", "--yaml"});
  EXPECT_EQ(r.out, "FAILED\nError response from server. Status code: 503; message: " +
                       std::string(200, 'y') + "...\n\n");
}

}  // namespace
}  // namespace tq::plugin::commands::cluster
