#include "tests/support/catalogue_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "sdk/encoding/json.h"
#include "tests/support/files.h"

namespace tq::test {
namespace {

std::vector<SnapshotCommand> Read() {
  const char* source = std::getenv("TQ_SOURCE_DIR");
  const std::string path =
      std::string(source ? source : ".") + "/tests/plugin/models/expected/catalogue.json";
  Json doc = Json::parse(ReadFile(path), nullptr, false);
  EXPECT_TRUE(doc.is_array()) << path;
  std::vector<SnapshotCommand> commands;
  if (!doc.is_array()) return commands;
  for (const Json& c : doc) {
    SnapshotCommand command{c.value("Name", ""),
                            c.value("Group", ""),
                            c.value("Description", ""),
                            c.value("Usage", ""),
                            {}};
    for (const Json& f : c.value("Flags", Json::array())) {
      command.flags.push_back(
          {f.value("Name", ""), f.value("Kind", ""), f.value("Description", "")});
    }
    commands.push_back(std::move(command));
  }
  return commands;
}

// A JSON text as the plug-in writes it: "<", ">", "&", U+2028 and U+2029 escaped, other
// non-ASCII characters as they are.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c == 0xe2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xa8' || text[i + 2] == '\xa9')) {
      out += text[i + 2] == '\xa8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

const std::vector<SnapshotCommand>& CatalogueSnapshot() {
  static const std::vector<SnapshotCommand> snapshot = Read();
  return snapshot;
}

std::vector<SnapshotCommand> SnapshotByName() {
  std::vector<SnapshotCommand> commands = CatalogueSnapshot();
  std::sort(commands.begin(), commands.end(),
            [](const SnapshotCommand& a, const SnapshotCommand& b) { return a.name < b.name; });
  return commands;
}

std::string SnapshotMetadata(int build) {
  std::string doc = "{\"Name\":\"tessaro\",\"Version\":{\"Major\":0,\"Minor\":1,\"Build\":" +
                    std::to_string(build) +
                    "},\"MinCliVersion\":{\"Major\":0,\"Minor\":4,\"Build\":9},\"Namespaces\":[{"
                    "\"Name\":\"tq\",\"Description\":\"Plug-in for the Nuvari Cloud "
                    "Tessaro.\"}],\"Commands\":[";
  bool first = true;
  for (const SnapshotCommand& c : SnapshotByName()) {
    if (!first) doc += ',';
    first = false;
    doc += "{\"Namespace\":\"tq\",\"Name\":" + Quoted(c.name) +
           ",\"Alias\":\"\",\"Description\":" + Quoted(c.description) +
           ",\"Usage\":" + Quoted(c.usage) + ",\"Flags\":[";
    for (size_t i = 0; i < c.flags.size(); ++i) {
      if (i > 0) doc += ',';
      doc += "{\"Name\":" + Quoted(c.flags[i].name) +
             ",\"Description\":" + Quoted(c.flags[i].description) +
             ",\"HasValue\":" + (c.flags[i].kind == "switch" ? "false" : "true") + "}";
    }
    doc += "]}";
  }
  return doc + "]}";
}

}  // namespace tq::test
