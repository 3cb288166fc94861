#include "plugin/commands/yaml_config.h"

#include <gtest/gtest.h>

#include "sdk/configuration/file_util.h"

namespace tq::plugin::commands {
namespace {

TEST(YamlConfig, ReadsEveryKeyWithItsExactSpelling) {
  YamlConfig config;
  // Keys are matched by case: the later `workernum: 9` must not overwrite `workerNum: 3`, and
  // `other` is accepted without an error. The VLANs stay text whether quoted or not.
  ASSERT_FALSE(
      ParseYamlConfig("name: c1\ncluster: c0\nlocation: dal10\nno-subnet: true\n"
                      "machine-type: u1c.2x4\nprivate-vlan: '1502'\npublic-vlan: 1501\n"
                      "hardware: dedicated\nworkerNum: 3\nkube-version: 1.9.7\n"
                      "workernum: 9\nother: [1, 2]\n",
                      &config));
  EXPECT_EQ(config.name, "c1");
  EXPECT_EQ(config.cluster, "c0");
  EXPECT_EQ(config.data_center, "dal10");
  EXPECT_TRUE(config.no_subnet);
  EXPECT_EQ(config.machine_type, "u1c.2x4");
  EXPECT_EQ(config.private_vlan, "1502");
  EXPECT_EQ(config.public_vlan, "1501");
  EXPECT_EQ(config.isolation, "dedicated");
  EXPECT_EQ(config.worker_num, 3);
  EXPECT_EQ(config.kube_version, "1.9.7");
}

TEST(YamlConfig, BadInputGivesOneLineNamingTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", ""},
      {"# nothing\n", ""},
      {"name: a\nworkerNum: many\n",
       "yaml: line 2: cannot read \"many\" as an integer for \"workerNum\""},
      {"workerNum: 99999999999\n",
       "yaml: line 1: cannot read \"99999999999\" as an integer for \"workerNum\""},
      {"no-subnet: maybe\n", "yaml: line 1: cannot read \"maybe\" as a Boolean for \"no-subnet\""},
      {"name:\n  - a\n", "yaml: line 2: cannot read a list or mapping as text for \"name\""},
      {"- a\n- b\n", "yaml: line 1: the file is not a YAML mapping"},
      {"name: [a\n", "yaml: line 2: end of sequence flow not found"},
      {"a: b: c\n", "yaml: line 1: illegal map value"},
  };
  for (const Case& c : cases) {
    YamlConfig config;
    MaybeError err = ParseYamlConfig(c.text, &config);
    // An empty `error` stands for success, because a missing error is turned into "" before the
    // comparison.
    EXPECT_EQ(err ? err->message : "", c.error) << c.text;
  }
}

TEST(YamlConfig, AMissingFileGivesTheSystemError) {
  YamlConfig config;
  bool read_error = false;
  MaybeError err = ReadYamlConfig("/nonexistent/c.yml", &config, &read_error);
  ASSERT_TRUE(err);
  EXPECT_TRUE(read_error);
  EXPECT_EQ(err->message, "open " + sdk::configuration::ShownPath("/nonexistent/c.yml") +
                              ": no such file or directory");
}

}  // namespace
}  // namespace tq::plugin::commands
