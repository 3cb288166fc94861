/*
 * Pins the exact bytes that EncodeMetadata writes, comparing the whole output with a literal, so a
 * changed key order, added spacing or different escaping fails here.
 */
#include "sdk/plugin/plugin_metadata.h"

#include <gtest/gtest.h>

namespace tq::sdk::plugin {
namespace {

TEST(EncodeMetadata, WritesEveryFieldInOrderCompactly) {
  PluginMetadata m;
  m.name = "p";
  m.version = {0, 1, 401};
  m.min_cli_version = {0, 4, 9};
  m.namespaces = {{"tq", "Plug-in"}};
  Command with_flags;
  with_flags.namespace_name = "tq";
  with_flags.name = "get";
  with_flags.description = "Get";
  with_flags.usage = "cv tq get <id> & more";
  with_flags.flags = {{"namespace, n", "N", true}, {"s", "", false}};
  // Has no flags, alias or usage: the texts are still written as empty strings and Flags as [].
  Command no_flags;
  no_flags.namespace_name = "tq";
  no_flags.name = "list";
  m.commands = {with_flags, no_flags};

  EXPECT_EQ(
      EncodeMetadata(m),
      R"({"Name":"p","Version":{"Major":0,"Minor":1,"Build":401},)"
      R"("MinCliVersion":{"Major":0,"Minor":4,"Build":9},)"
      R"("Namespaces":[{"Name":"tq","Description":"Plug-in"}],"Commands":[)"
      R"({"Namespace":"tq","Name":"get","Alias":"","Description":"Get",)"
      R"("Usage":"cv tq get \u003cid\u003e \u0026 more","Flags":[)"
      R"({"Name":"namespace, n","Description":"N","HasValue":true},)"
      R"({"Name":"s","Description":"","HasValue":false}]},)"
      R"({"Namespace":"tq","Name":"list","Alias":"","Description":"","Usage":"","Flags":[]}]})");
}

TEST(EncodeMetadata, EmptyListsAreArraysAndTextsStayUTF8) {
  PluginMetadata m;
  // The curly quotes pass through as raw UTF-8, while the newline becomes the two characters \n.
  m.namespaces = {{"tq", "‘shared’\n"}};
  EXPECT_EQ(EncodeMetadata(m),
            "{\"Name\":\"\",\"Version\":{\"Major\":0,\"Minor\":0,\"Build\":0},"
            "\"MinCliVersion\":{\"Major\":0,\"Minor\":0,\"Build\":0},"
            "\"Namespaces\":[{\"Name\":\"tq\",\"Description\":\"‘shared’\\n\"}],"
            "\"Commands\":[]}");
}

}  // namespace
}  // namespace tq::sdk::plugin
