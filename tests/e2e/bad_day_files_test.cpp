// Broken files and broken output: every command ends with a clear message and its status,
// never by a signal, and leaves the files as they were.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

namespace fs = std::filesystem;

// The staging platform's API: region-set there does not re-target the production endpoint.
constexpr int kNobody = 65534;

// Every path at and below `root` with its kind, permission bits and content or link target.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> out;
  auto record = [&](const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return;
    std::string mode = std::to_string(st.st_mode & 07777) + " ";
    std::error_code ec;
    if (S_ISLNK(st.st_mode))
      out[path] = mode + "link " + fs::read_symlink(path, ec).string();
    else if (S_ISDIR(st.st_mode))
      out[path] = mode + "dir";
    else
      out[path] = mode + "file " + ReadFile(path);
  };
  record(root);
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    record(it->path().string());
  return out;
}

// A file broken in a copy of the home, with the message it gives; `corvel` is the copy's
// configuration directory.
struct Breakage {
  const char* name;
  void (*apply)(const std::string& corvel);
  std::string (*message)(const std::string& corvel);
};

const char kNotJSON[] =
    " is not valid JSON: syntax error while parsing object key - unexpected end of input; "
    "expected string literal (line 1, column 2)";

const Breakage kHostBreakages[] = {
    {"host file not JSON", [](const std::string& c) { WriteFile(c + "/config.json", "{"); },
     [](const std::string& c) { return c + "/config.json" + kNotJSON; }},
    {"host file empty", [](const std::string& c) { WriteFile(c + "/config.json", ""); },
     [](const std::string& c) {
       return c +
              "/config.json is not valid JSON: syntax error while parsing value - unexpected end "
              "of input; expected '[', '{', or a literal (line 1, column 1)";
     }},
    {"host file a list", [](const std::string& c) { WriteFile(c + "/config.json", "[]"); },
     [](const std::string& c) {
       return c + "/config.json: cannot decode the configuration: expected object, got array";
     }},
    {"host field of another type",
     [](const std::string& c) { WriteFile(c + "/config.json", R"({"Region": 5})"); },
     [](const std::string& c) {
       return c + R"(/config.json: cannot decode "Region": expected string, got number)";
     }},
    {"cf field of another type",
     [](const std::string& c) { WriteFile(c + "/.cf/config.json", R"({"Target": []})"); },
     [](const std::string& c) {
       return c + R"(/.cf/config.json: cannot decode "Target": expected string, got array)";
     }},
    {"host file a directory",
     [](const std::string& c) {
       fs::remove(c + "/config.json");
       fs::create_directory(c + "/config.json");
     },
     [](const std::string& c) { return c + "/config.json is not a regular file"; }},
    {"host file a dangling link",
     [](const std::string& c) {
       fs::remove(c + "/config.json");
       fs::create_symlink(c + "/missing.json", c + "/config.json");
     },
     [](const std::string& c) {
       return c + "/config.json is a symbolic link to a file that does not exist";
     }},
    {"host file a looping link",
     [](const std::string& c) {
       fs::remove(c + "/config.json");
       fs::create_symlink(c + "/config.json", c + "/config.json");
     },
     [](const std::string& c) {
       return "open " + c + "/config.json: too many levels of symbolic links";
     }},
    {"cf file not JSON", [](const std::string& c) { WriteFile(c + "/.cf/config.json", "{"); },
     [](const std::string& c) { return c + "/.cf/config.json" + kNotJSON; }},
    {"cf file a directory",
     [](const std::string& c) {
       fs::remove(c + "/.cf/config.json");
       fs::create_directory(c + "/.cf/config.json");
     },
     [](const std::string& c) { return c + "/.cf/config.json is not a regular file"; }},
};

const Breakage kSettingsBreakages[] = {
    {"settings not JSON",
     [](const std::string& c) { WriteFile(c + "/plugins/tessaro/config.json", "{"); },
     [](const std::string& c) { return c + "/plugins/tessaro/config.json" + kNotJSON; }},
    {"settings a directory",
     [](const std::string& c) {
       fs::remove(c + "/plugins/tessaro/config.json");
       fs::create_directory(c + "/plugins/tessaro/config.json");
     },
     [](const std::string& c) { return c + "/plugins/tessaro/config.json is not a regular file"; }},
    {"settings a dangling link",
     [](const std::string& c) {
       fs::remove(c + "/plugins/tessaro/config.json");
       fs::create_symlink(c + "/missing.json", c + "/plugins/tessaro/config.json");
     },
     [](const std::string& c) {
       return c + "/plugins/tessaro/config.json is a symbolic link to a file that does not exist";
     }},
    {"settings missing, their lock a directory",
     [](const std::string& c) {
       fs::remove(c + "/plugins/tessaro/config.json");
       fs::remove(c + "/plugins/tessaro/config.json.lock");
       fs::create_directory(c + "/plugins/tessaro/config.json.lock");
     },
     [](const std::string& c) {
       return "open " + c + "/plugins/tessaro/config.json.lock: is a directory";
     }},
};

const std::vector<std::vector<std::string>> kCommands = {
    {"help"}, {"clusters"}, {"region-set", "eu-gb"}};

class BadDayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(session_.Login(), "");
    session_.OnStaging();
    // A first command settles the settings (endpoint validated, caches filled).
    ASSERT_EQ(session_.Run({"clusters"}).exit_status, 0);
  }

  // A fresh copy of the settled home; the files of one case do not meet another's.
  std::string CopyHome() {
    std::string copy = session_.home() + "-" + std::to_string(++copies_);
    fs::copy(session_.home(), copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    return copy;
  }

  ProcessResult RunIn(const std::string& home, const std::vector<std::string>& args) {
    return session_.Run(args, {{"CORVEL_HOME", home}});
  }

  // Hands `home` to the user of `RunUnprivileged`, for whom permission bits count: root
  // reads and writes whatever they say. Returns false when such a run is not possible here.
  bool Unprivileged(const std::string& home) {
    if (geteuid() != 0) return true;
    // The session's directory must let the user reach the home.
    fs::permissions(fs::path(home).parent_path(), fs::perms::others_exec, fs::perm_options::add);
    std::error_code ec;
    for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
      if (lchown(it->path().c_str(), kNobody, kNobody) != 0) return false;
    if (lchown(home.c_str(), kNobody, kNobody) != 0) return false;
    // The built program must be within the user's reach too.
    ProcessSpec probe = session_.RunSpec({"SendMetadata"});
    probe.user = kNobody;
    return RunProcess(probe).exit_status == 0;
  }

  ProcessResult RunUnprivileged(const std::string& home, const std::vector<std::string>& args) {
    ProcessSpec spec = session_.RunSpec(args, {{"CORVEL_HOME", home}});
    if (geteuid() == 0) spec.user = kNobody;
    return RunProcess(spec);
  }

  EmulatorSession session_;
  int copies_ = 0;
};

TEST_F(BadDayFiles, BrokenHostFilesStopEveryCommandBeforeItRuns) {
  for (const Breakage& b : kHostBreakages) {
    std::string home = CopyHome();
    std::string corvel = home + "/.corvel";
    b.apply(corvel);
    auto before = Snapshot(home);
    for (const auto& command : kCommands) {
      SCOPED_TRACE(std::string(b.name) + ": " + command[0]);
      ProcessResult r = RunIn(home, command);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exit_status, 2);
      EXPECT_EQ(r.err, "configuration error: " + b.message(corvel) + "\n");
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(Snapshot(home), before);
    }
  }
}

TEST_F(BadDayFiles, BrokenSettingsFailEveryCommandWithTheirReason) {
  for (const Breakage& b : kSettingsBreakages) {
    std::string home = CopyHome();
    std::string corvel = home + "/.corvel";
    b.apply(corvel);
    auto before = Snapshot(home);
    for (const auto& command : kCommands) {
      SCOPED_TRACE(std::string(b.name) + ": " + command[0]);
      ProcessResult r = RunIn(home, command);
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.exit_status, 1);
      EXPECT_EQ(r.out, b.message(corvel) + "\n");
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Snapshot(home), before);
    }
  }
}

TEST_F(BadDayFiles, AHomeThatIsAFileIsAConfigurationError) {
  std::string file = session_.home() + "-file";
  WriteFile(file, "not a directory");
  for (const auto& command : kCommands) {
    SCOPED_TRACE(command[0]);
    ProcessResult r = RunIn(file, command);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 2);
    EXPECT_EQ(r.err, "configuration error: mkdir " + file + ": not a directory\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(file), "not a directory");
  }
}

TEST_F(BadDayFiles, SettingsThatCannotBeSavedFailTheCommandThatChangesThem) {
  std::string home = CopyHome();
  std::string tessaro = home + "/.corvel/plugins/tessaro";
  fs::remove(tessaro + "/config.json.lock");
  fs::create_directory(tessaro + "/config.json.lock");
  const std::string failed = "FAILED\nUnable to save plugin config: open " + tessaro +
                             "/config.json.lock: is a directory\n\n\n";
  auto before = Snapshot(home);

  ProcessResult r = RunIn(home, {"region-set", "eu-gb"});
  EXPECT_EQ(r.out, failed);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "");

  const std::string url = session_.emulator().url();
  r = RunIn(home, {"api", url, "--insecure"});
  EXPECT_EQ(r.out,
            "Insecure argument present...\nSetting the API endpoint to " + url + "...\n" + failed);
  EXPECT_EQ(r.exit_status, 1);

  // The endpoint is validated (and unchanged) before init stores its own settings.
  r = RunIn(home, {"init", "--host", url, "--insecure"});
  EXPECT_EQ(r.out, "Using user provided API endpoint: " + url + "\nOK\n" + failed);
  EXPECT_EQ(r.exit_status, 1);

  // Reading commands do not write and still work.
  r = RunIn(home, {"region"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_EQ(Snapshot(home), before);
}

TEST_F(BadDayFiles, UnreadableFilesAndAReadOnlyHomeNameTheirPath) {
  std::string home = CopyHome();
  std::string corvel = home + "/.corvel";
  std::string empty = session_.home() + "-empty";
  fs::create_directory(empty);
  if (!Unprivileged(home) || !Unprivileged(empty)) GTEST_SKIP() << "cannot run as a plain user";

  fs::permissions(empty, fs::perms::owner_read | fs::perms::owner_exec);
  ProcessResult r = RunUnprivileged(empty, {"clusters"});
  EXPECT_EQ(r.err, "configuration error: mkdir " + empty + "/.corvel: permission denied\n");
  EXPECT_EQ(r.exit_status, 2);
  EXPECT_TRUE(fs::is_empty(empty));

  fs::permissions(corvel + "/config.json", fs::perms::none);
  r = RunUnprivileged(home, {"help"});
  EXPECT_EQ(r.err, "configuration error: open " + corvel + "/config.json: permission denied\n");
  EXPECT_EQ(r.exit_status, 2);
  fs::permissions(corvel + "/config.json", fs::perms::owner_read | fs::perms::owner_write);

  std::string settings = corvel + "/plugins/tessaro/config.json";
  fs::permissions(settings, fs::perms::none);
  r = RunUnprivileged(home, {"clusters"});
  EXPECT_EQ(r.out, "open " + settings + ": permission denied\n");
  EXPECT_EQ(r.exit_status, 1);
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);

  // The lock that every settings change takes cannot be opened for writing.
  fs::permissions(settings + ".lock", fs::perms::owner_read);
  auto before = Snapshot(home);
  r = RunUnprivileged(home, {"region-set", "eu-gb"});
  EXPECT_EQ(r.out, "FAILED\nUnable to save plugin config: open " + settings +
                       ".lock: permission denied\n\n\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(Snapshot(home), before);
}

TEST_F(BadDayFiles, AReadOnlyPluginDirectoryNamesTheDirectoryNotMade) {
  ASSERT_EQ(session_.Run({"cluster-create", "--name", "c1"}).exit_status, 0);
  std::string home = CopyHome();
  std::string tessaro = home + "/.corvel/plugins/tessaro";
  if (!Unprivileged(home)) GTEST_SKIP() << "cannot run as a plain user";
  fs::permissions(tessaro, fs::perms::owner_read | fs::perms::owner_exec);
  const std::string failure = "FAILED\nmkdir " + tessaro + "/clusters: Permission denied\n\n\n";
  for (const char* form : {"--export", "--yaml"}) {
    SCOPED_TRACE(form);
    ProcessResult r = RunUnprivileged(home, {"cluster-config", "c1", form});
    // With --export standard output is kept for the line to eval, so a failure goes to
    // the error stream.
    const bool exported = form == std::string("--export");
    EXPECT_EQ(r.out, exported ? "" : failure);
    EXPECT_EQ(r.err, exported ? failure : "");
    EXPECT_EQ(r.exit_status, 1);
  }
  EXPECT_FALSE(fs::exists(tessaro + "/clusters"));
}

TEST_F(BadDayFiles, LostStandardOutputIsAFailure) {
  const std::string full = "tessaro: cannot write to standard output: No space left on device\n";
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"clusters", "--json"}, 1},
               {{"clusters"}, 1},
               {{"help"}, 1},
               {{"cluster-get", "nope"}, 1},
               {{"nope"}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ProcessSpec spec = session_.RunSpec(c.args);
    spec.stdout_file = "/dev/full";
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, c.status);
    if (c.status == 1) {
      EXPECT_EQ(r.err, full);
    }
  }

  // The host reads the metadata as it comes; its loss changes nothing.
  ProcessSpec spec = session_.RunSpec({"SendMetadata"});
  spec.stdout_file = "/dev/full";
  ProcessResult r = RunProcess(spec);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(BadDayFiles, AClosedStandardOutputIsAFailureAndNoFileTakesItsPlace) {
  std::vector<std::string> files = {session_.HostConfigPath(), session_.CFConfigPath(),
                                    session_.PluginConfigPath()};
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"clusters"}, {"region-set", "eu-gb"}}) {
    SCOPED_TRACE(args[0]);
    ProcessSpec spec = session_.RunSpec(args);
    spec.stdout_file = "-";
    ProcessResult r = RunProcess(spec);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.err, "tessaro: cannot write to standard output: Bad file descriptor\n");
    for (const std::string& file : files) {
      EXPECT_TRUE(EmulatorSession::ReadJSONFile(file).is_object()) << file;
    }
  }
  EXPECT_EQ(EmulatorSession::ReadJSONFile(session_.PluginConfigPath())["region"], "eu-gb");
}

// The directories in `dir` that were made, and those whose permissions changed, while
// `run` ran.
struct DirectoryEvents {
  std::set<std::string> created;
  std::set<std::string> changed;
};
DirectoryEvents Watch(const std::string& dir, const std::function<void()>& run) {
  DirectoryEvents events;
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, dir.c_str(), IN_CREATE | IN_ATTRIB) < 0) {
    ADD_FAILURE() << "inotify on " << dir << ": " << std::strerror(errno);
    if (fd >= 0) close(fd);
    return events;
  }
  run();
  alignas(inotify_event) char buffer[64 * 1024];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0 && (event->mask & IN_ISDIR)) {
        (event->mask & IN_CREATE ? events.created : events.changed).insert(event->name);
      }
      at += sizeof(inotify_event) + event->len;
    }
  }
  close(fd);
  return events;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A directory made with the umask's bits and narrowed afterwards is open to others for a
// moment; with umask 0 every one of them would be.
TEST(OwnerOnlyDirectories, AreMadeOwnerOnlyNotNarrowedAfterwards) {
  EmulatorSession session;
  ASSERT_EQ(session.Start(), "");
  session.RunInside({"sh", "-c", "umask 0 && exec \"$@\"", "sh"});
  const std::string corvel = session.home() + "/.corvel";
  DirectoryEvents home = Watch(session.home(), [&] { session.Run({"clusters", "-s"}); });
  EXPECT_EQ(home.created, std::set<std::string>{".corvel"});
  EXPECT_EQ(home.changed, std::set<std::string>{});
  EXPECT_EQ(Mode(corvel), 0700u);

  ASSERT_EQ(session.Login(), "");
  ASSERT_EQ(session.emulator().Control("POST", "seed", Json{{"clusters", 1}}).status, 201);
  const std::string plugin = corvel + "/plugins/tessaro";
  DirectoryEvents plugin_dir = Watch(plugin, [&] {
    session.Run({"cluster-config", kCluster, "--yaml", "-s"});
  });
  EXPECT_EQ(plugin_dir.created.count("clusters"), 1u);
  EXPECT_EQ(plugin_dir.changed.count("clusters"), 0u);
  EXPECT_EQ(Mode(plugin + "/clusters"), 0700u);
  DirectoryEvents clusters = Watch(plugin + "/clusters", [&] {
    session.Run({"cluster-config", kCluster, "-s"});
  });
  EXPECT_EQ(clusters.changed, std::set<std::string>{});
  EXPECT_EQ(Mode(plugin + "/clusters/" + kCluster), 0700u);
}

}  // namespace
}  // namespace tq::test
