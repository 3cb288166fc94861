// The cross-built arm64 tessaro under qemu, against the native emulator with a throw-away
// home: its metadata is the native document byte for byte, and init, clusters and
// cluster-config (which opens the arm64 libcurl and libzip) work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/emulator_process.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

class Arm64Executable : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(session_.Start(), "");
    ASSERT_EQ(
        session_.emulator().Control("POST", "seed", Json{{"clusters", 2}, {"workers", 1}}).status,
        201);
    ASSERT_EQ(session_.Login({"--no-plugin-settings"}), "");
  }

  // tessaro for arm64 under qemu, with the session's environment.
  ProcessResult RunArm64(const std::vector<std::string>& args) const {
    ProcessSpec spec = session_.RunSpec(args);
    spec.args.insert(spec.args.begin(), TQ_ARM64_EXE);
    spec.program = TQ_QEMU_AARCH64;
    spec.timeout_seconds = 120;  // qemu emulates every instruction
    return RunProcess(spec);
  }

  EmulatorSession session_;
};

TEST_F(Arm64Executable, SendsTheNativeMetadataAndServesTheFirstCommands) {
  ProcessResult metadata = RunArm64({"SendMetadata"});
  ASSERT_EQ(metadata.exit_status, 0) << metadata.err << metadata.start_error;
  EXPECT_EQ(metadata.out, session_.Run({"SendMetadata"}).out);

  ProcessResult init = RunArm64({"init", "--host", session_.emulator().url(), "--insecure"});
  EXPECT_EQ(init.exit_status, 0) << init.out << init.err;
  EXPECT_TRUE(init.out.ends_with("OK\n")) << init.out;

  ProcessResult clusters = RunArm64({"clusters"});
  EXPECT_EQ(clusters.exit_status, 0) << clusters.out << clusters.err;
  EXPECT_EQ(clusters.out, session_.Run({"clusters"}).out);

  ProcessResult config = RunArm64({"cluster-config", kCluster});
  ASSERT_EQ(config.exit_status, 0) << config.out << config.err;
  const std::string prefix = "export KUBECONFIG=";
  size_t at = config.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << config.out;
  std::string file = config.out.substr(at + prefix.size());
  file = file.substr(0, file.find('\n'));
  EXPECT_TRUE(ReadFile(file).starts_with("apiVersion: v1")) << file;
}

// Answers of 64 KiB and more take the quick decoder, whose arm64 build reads texts without
// the x86 vector instructions: the listings come out as the native build writes them.
TEST_F(Arm64Executable, LargeListingsMatchTheNativeBuild) {
  for (const Json& seed : {Json{{"clusters", 400}, {"workers", 1}},
                           Json{{"clusters", 1}, {"workers", 400}, {"prefix", "large"}}})
    ASSERT_EQ(session_.emulator().Control("POST", "seed", seed).status, 201);
  ASSERT_EQ(session_.Run({"init", "--host", session_.emulator().url(), "--insecure"}).exit_status,
            0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"clusters", "--json", "-s"},
        std::vector<std::string>{"workers", "large-00001", "--json", "-s"}}) {
    ProcessResult native = session_.Run(args);
    ASSERT_EQ(native.exit_status, 0) << native.out << native.err;
    ASSERT_GT(native.out.size(), 64u * 1024) << args[0];
    ProcessResult arm64 = RunArm64(args);
    EXPECT_EQ(arm64.exit_status, 0) << arm64.err;
    EXPECT_EQ(arm64.out, native.out) << args[0];
  }
}

}  // namespace
}  // namespace tq::test
