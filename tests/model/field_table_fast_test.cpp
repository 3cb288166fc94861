// The quick decoder of large answers against the ordinary one: whatever it takes, it must
// read to the very same records; whatever the ordinary decoder refuses, it must decline, so
// that the ordinary decoder gives its error text. The direct JSON writer must write the
// bytes the document encoder writes.
#include "sdk/encoding/field_table_fast.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "model/cluster.h"
#include "model/json_field.h"
#include "model/worker.h"
#include "sdk/encoding/json_parse.h"

namespace tq::model {
namespace {

// A record with a member of every kind the field tables know.
struct Inner {
  std::string name;
  int count = 0;
};
struct Base {
  std::string base;
};
struct Sample {
  std::string text;
  bool flag = false;
  int number = 0;
  std::vector<std::string> tags;
  std::map<std::string, std::vector<std::string>> groups;
  Inner inner;
  std::vector<Inner> items;
  Base embedded;
  std::string note;
};

constexpr Field kInnerMembers[] = {{"name", At<&Inner::name>}, {"count", At<&Inner::count>}};
constexpr FieldTable kInnerFields{"Inner", kInnerMembers};
constexpr Field kBaseMembers[] = {{"base", At<&Base::base>}};
constexpr FieldTable kBaseFields{"Base", kBaseMembers};
constexpr Field kSampleMembers[] = {
    {"text", At<&Sample::text>},
    {"flag", At<&Sample::flag>},
    {"number", At<&Sample::number>},
    {"tags", At<&Sample::tags>, Empty::kArray},
    {"groups", At<&Sample::groups>},
    {"inner", At<&Sample::inner>, kInnerFields},
    {"items", At<&Sample::items>, kInnerFields},
    {"", At<&Sample::embedded>, kBaseFields},
    {"note", At<&Sample::note>, Empty::kOmit},
};
constexpr FieldTable kSampleFields{"Sample", kSampleMembers};

// The tables are constants: each row's kind, and for a list its helpers, follow from the
// member's type while compiling.
constexpr bool RowsAsDeclared() {
  constexpr FieldKind kinds[] = {
      FieldKind::kText,       FieldKind::kBool,        FieldKind::kInt,
      FieldKind::kTextList,   FieldKind::kTextListMap, FieldKind::kRecord,
      FieldKind::kRecordList, FieldKind::kEmbedded,    FieldKind::kText,
  };
  if (std::size(kinds) != std::size(kSampleMembers)) return false;
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    const Field& f = kSampleMembers[i];
    if (f.kind != kinds[i]) return false;
  }
  return kSampleMembers[5].table == &kInnerFields && kSampleMembers[7].table == &kBaseFields &&
         kSampleMembers[3].empty == Empty::kArray && kSampleMembers[8].empty == Empty::kOmit;
}
static_assert(RowsAsDeclared());

// The sanitizer build cannot compare function addresses while compiling, so the list
// helpers are checked as the test runs.
TEST(FieldTableRows, OnlyListsOfRecordsHaveListHelpers) {
  for (const Field& f : kSampleMembers) {
    EXPECT_EQ(f.list_size != nullptr, f.kind == FieldKind::kRecordList) << f.key;
    EXPECT_EQ(f.list_resize != nullptr, f.kind == FieldKind::kRecordList) << f.key;
    EXPECT_EQ(f.list_item != nullptr, f.kind == FieldKind::kRecordList) << f.key;
  }
}

std::string EncodeSamples(const std::vector<Sample>& list) {
  Json j = Json::array();
  for (const Sample& s : list) j.push_back(EncodeFields(kSampleFields, &s));
  return EncodeJSON(j);
}

// As the records' own FromJSON, which DecodeList finds beside the record.
MaybeError FromJSON(const Json& json, Sample* out) {
  *out = Sample{};
  return DecodeFields(json, kSampleFields, out);
}

// The ordinary way: the document, then the records; "error: ..." when it refuses.
std::string Ordinary(const std::string& text) {
  Json value;
  if (MaybeError err = ParseFirstJSON(text, &value, "the answer")) return "error: " + err->message;
  std::vector<Sample> list;
  MaybeError err = DecodeList(value, "list of Sample", &list);
  if (err) return "error: " + err->message;
  return EncodeSamples(list);
}

// The quick way: the records, or "declined".
std::string Quick(std::string text) {
  std::vector<Sample> list;
  if (!FastDecodeList(&text, kSampleFields, &list)) return "declined";
  return EncodeSamples(list);
}

TEST(FastDecode, TakesWhatTheOrdinaryDecoderReadsAndDeclinesTheRest) {
  struct Case {
    std::string text;
    bool taken;  // the quick decoder reads it (else it declines)
  } cases[] = {
      // Every kind, nulls, omitted members, unknown keys of any shape.
      {R"([{"text":"a\u00e9\n\"","flag":true,"number":-5,"tags":["x",null],)"
       R"("groups":{"b":["1"],"a":null},"inner":{"name":"i","count":2.0},)"
       R"("items":[{"name":"j"},null,{"count":1e2}],"base":"b","note":"n",)"
       R"("unknown":{"deep":[[[{"x":1}]]]},"other":1.5e300}])",
       true},
      {R"([{"text":null,"flag":null,"number":null,"tags":null,"groups":null,"inner":null,)"
       R"("items":null,"base":null}, {}, null])",
       true},
      {"null", true},
      {"[]", true},
      {R"([{"number":2147483647},{"number":-2147483648},{"number":-0}])", true},
      {R"([{"number":999999999},{"number":-999999999},{"number":1000000000},{"number":0}])", true},
      {R"([{"number":4777777777}])", false},
      {"  [{\"text\":\"\xf0\x9f\x98\x80 \\ud83d\\ude00\"}]\n", true},
      // Values of the wrong kind, in every position.
      {R"([{"text":1}])", false},
      {R"([{"flag":"true"}])", false},
      {R"([{"number":"1"}])", false},
      {R"([{"number":1.5}])", false},
      {R"([{"number":2147483648}])", false},
      {R"([{"number":-2147483649}])", false},
      {R"([{"number":18446744073709551615}])", false},
      {R"([{"tags":"x"}])", false},
      {R"([{"tags":[1]}])", false},
      {R"([{"groups":[]}])", false},
      {R"([{"groups":{"a":"x"}}])", false},
      {R"([{"inner":[]}])", false},
      {R"([{"inner":{"count":true}}])", false},
      {R"([{"items":{}}])", false},
      {R"([{"items":[1]}])", false},
      {R"([{"base":false}])", false},
      {R"([1])", false},
      {R"({"text":"a"})", false},
      {R"("x")", false},
      // Keys given twice: the ordinary decoder keeps the last value where the first stood.
      {R"([{"text":"a","text":null}])", false},
      {R"([{"number":"x","number":1}])", false},
      {R"([{"groups":{"a":["1"],"a":["2"]}}])", true},
      // Not JSON, or more than one value, or odd numbers and strings.
      {R"([{"text":"a"})", false},
      {R"([{"text":"a"}] [])", false},
      {R"([{"text":"a"}] trailing)", false},
      {R"([{"number":01}])", false},
      {R"([{"number":1e400}])", false},
      {R"([{"number":123456789012345678901234567890}])", false},
      {R"([{"text":"\ud800"}])", false},
      {R"([{"text":"\udc00"}])", false},
      {"[{\"text\":\"\xff\"}]", false},
      {"[{\"text\":\"\xed\xa0\x80\"}]", false},
      {"[{\"text\":\"a\x01\"}]", false},
      {"\xef\xbb\xbf[]", false},
      // Escapes in keys and texts, a NUL after the value, numbers in every form.
      {R"([{"te\u0078t":"a\u0000b","tags":["\t","\u00e9\ud83d\ude00"]}])", true},
      {std::string("[{\"text\":\"a\"}]\0[]", 17), true},
      {"\t[ {\"number\" :\r\n2147483647.0 } ]", true},
      {R"([{"number":-0.0},{"number":1E1},{"number":-2e+0}])", true},
      {R"([{"x":-9223372036854775809,"y":18446744073709551616,"z":1e-5}])", true},
      // Beyond a double: the ordinary decoder refuses the first, reads the second as 0; both
      // are declined.
      {R"([{"x":1.7976931348623159e308}])", false},
      {R"([{"number":1e-400}])", false},
      {R"([{"text":"\x"}])", false},
      // Control bytes raw, in the first bytes of a text and past the first eight, are
      // refused by both; escaped, both read them.
      {"[{\"text\":\"a\x1f\"}]", false},
      {"[{\"u\":\"" + std::string(40, 'a') + "\x1b\"}]", false},
      {"[{\"\x1a\":1}]", false},
      {R"([{"text":"\u001b","tags":["\u0000\u001f"]}])", true},
      // Broken grammar: numbers, words, separators, an unended text.
      {R"([{"number":-}])", false},
      {R"([{"number":1.}])", false},
      {R"([{"number":1e+}])", false},
      {R"([{"flag":tru}])", false},
      {R"([{"flag":truex}])", false},
      {R"([{"text":"a"},])", false},
      {R"([{"text":"a",}])", false},
      {R"([{"text" "a"}])", false},
      {"[{\"text\":\"abcdefghijk", false},
      {"null x", false},
      // After a null the ordinary decoder's bounds still look at the rest: too deep here.
      {"null" + std::string(1, '\0') + std::string(600, '['), false},
      {" [ ] ", true},
      // Depth around the ordinary decoder's limit.
      {"[{\"u\":" + std::string(509, '[') + std::string(509, ']') + "}]", true},
      {"[{\"u\":" + std::string(510, '[') + std::string(510, ']') + "}]", false},
      {"[{\"u\":" + std::string(511, '[') + std::string(511, ']') + "}]", false},
  };
  for (const Case& c : cases) {
    std::string ordinary = Ordinary(c.text);
    std::string quick = Quick(c.text);
    if (c.taken) {
      EXPECT_EQ(quick, ordinary) << c.text.substr(0, 200);
    } else {
      EXPECT_EQ(quick, "declined") << c.text.substr(0, 200) << "\nordinary: " << ordinary;
    }
  }
}

// Texts are looked at eight bytes at a time: whatever stands at any place of a text, in its
// key or value, is read as the ordinary decoder reads it, or declined where it refuses.
TEST(FastDecode, TextsWithAnythingAtAnyPlace) {
  struct Piece {
    std::string bytes;
    bool taken;
  } pieces[] = {
      {"\\\"", true},
      {"\\u00e9", true},
      {"\\ud83d\\ude00", true},
      {"\\n\\\\", true},
      {"\xc3\xa9", true},
      {"\xe2\x82\xac", true},
      {"\xf0\x9f\x98\x80", true},
      {"\x7f", true},
      {"\xc3", false},
      {"\xe2\x82", false},
      {"\x80", false},
      {"\xc0\xaf", false},
      {"\xf4\x90\x80\x80", false},
      {"\x01", false},
      {"\\q", false},
      {"\\u12g", false},
      {"\\ud83d\\u0041", false},
  };
  for (const Piece& piece : pieces) {
    for (std::size_t at = 0; at < 18; ++at) {
      const std::string text = std::string(at, 'a') + piece.bytes + std::string(at % 5, 'b');
      for (const std::string& doc : {R"([{"text":")" + text + R"("}])",
                                     R"([{")" + text + R"(":1,"tags":[")" + text + R"("]}])"}) {
        SCOPED_TRACE(doc);
        std::string ordinary = Ordinary(doc);
        EXPECT_EQ(Quick(doc), piece.taken ? ordinary : "declined") << ordinary;
        if (!piece.taken) {
          EXPECT_EQ(ordinary.rfind("error", 0), 0u);
        }
      }
    }
  }
}

// `count` copies of `item` joined by commas.
std::string Repeat(const std::string& item, std::size_t count) {
  std::string out;
  out.reserve(count * (item.size() + 1));
  for (std::size_t i = 0; i < count; ++i) out.append(i ? "," : "").append(item);
  return out;
}

TEST(FastDecode, BothRefuseTheSameDocumentsPastTheBounds) {
  const std::size_t records = kMaxJSONRecords;
  const std::string too_many = "error: holds more than 100000 records";
  const std::string too_large = "error: the answer is not usable JSON: more than 1000000 values";
  // The list, the record and its tags are three values: the rest are texts.
  auto tags = [](std::size_t values) {
    return R"([{"tags":[)" + Repeat("\"\"", values - 3) + "]}]";
  };
  auto nested = [](std::size_t items) {
    return R"([{"items":[)" + Repeat("{}", items / 2) + R"(]},{"items":[)" +
           Repeat("null", items - items / 2) + "]}]";
  };
  struct Case {
    std::string text;
    std::string refusal;  // empty: both read it
  } cases[] = {
      {"[" + Repeat("{}", records) + "]", ""},
      {"[" + Repeat("{}", records + 1) + "]", too_many},
      {"[" + Repeat("null", records + 1) + "]", too_many},
      {nested(records - 2), ""},
      {nested(records - 1), too_many},
      {tags(kMaxJSONValues), ""},
      {tags(kMaxJSONValues + 1), too_large},
      {"[{\"x\":[" + Repeat("[]", kMaxJSONValues) + "]}]", too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string ordinary = Ordinary(c.text);
    if (c.refusal.empty()) {
      EXPECT_EQ(ordinary.rfind("error", 0), std::string::npos) << ordinary.substr(0, 200);
      EXPECT_EQ(Quick(c.text), ordinary);
    } else {
      EXPECT_EQ(ordinary, c.refusal);
      EXPECT_EQ(Quick(c.text), "declined");
    }
  }
}

// Records of a listing view the answer; a text with escapes is unescaped aside and viewed
// there, or declined when there is nowhere to keep it.
TEST(FastDecode, ViewsOfTheAnswerOrOfTheTextsUnescaped) {
  struct Case {
    std::string name;
    bool escaped;
  } cases[] = {
      {"plain", false},
      {"caf\xc3\xa9 \xe2\x82\xac", false},
      {R"(a\"b\\c\/d\u00e9\ud83d\ude00)", true},
      {R"(\u0000)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = R"([{"id":"1","name":")" + c.name + R"(","workerCount":2},{"name":")" +
                       c.name + R"(","n\u0061me2":")" + c.name + R"("}])";
    std::deque<std::string> unescaped;
    std::vector<ClusterView> views;
    ASSERT_TRUE(FastDecodeList(&text, kClusterViewFields, &views, &unescaped));
    Clusters ordinary;
    ASSERT_FALSE(FromJSON(Json::parse(text), &ordinary));
    EXPECT_EQ(EncodeJSON(ToJSON(views)), EncodeJSON(ToJSON(ordinary)));
    ASSERT_EQ(views.size(), 2u);
    for (const ClusterView& view : views) {
      const bool in_answer =
          view.name.data() >= text.data() && view.name.data() < text.data() + text.size();
      EXPECT_EQ(in_answer, !c.escaped);
    }
    EXPECT_EQ(unescaped.size(), c.escaped ? 2u : 0u);
    std::vector<ClusterView> nowhere;
    EXPECT_EQ(FastDecodeList(&text, kClusterViewFields, &nowhere), !c.escaped);
  }
}

TEST(FastDecode, NestedRecordsOfACluster) {
  std::string text =
      R"([{"id":"c1","name":"n","workerCount":3,"addons":[{"name":"a","enabled":true}],)"
      R"("vlans":[{"id":"v","subnets":[{"id":"s","cidr":"10.0.0.0/24"}]}],"x":[]}])";
  Clusters quick;
  ASSERT_TRUE(FastDecodeList(&text, kClusterFields, &quick));
  Clusters ordinary;
  ASSERT_FALSE(FromJSON(Json::parse(text), &ordinary));
  EXPECT_EQ(EncodeJSON(ToJSON(quick)), EncodeJSON(ToJSON(ordinary)));
  EXPECT_EQ(text.back(), ']');  // the text is left as it came
}

TEST(DirectJSON, WritesTheBytesOfTheDocumentEncoder) {
  Sample full;
  full.text = "<a & b>\u2028 \xff";
  full.flag = true;
  full.number = -3;
  full.tags = {"x", ""};
  full.groups = {{"b", {"1", "2"}}, {"a", {}}};
  full.inner = {"i", 2};
  full.items = {{"j", 1}, {}};
  full.embedded.base = "b";
  full.note = "n";
  for (const Sample& s : {Sample{}, full}) {
    for (const char* indent : {"", "    ", "\t"}) {
      std::string direct;
      AppendFieldsJSON(direct, kSampleFields, &s, indent);
      EXPECT_EQ(direct, EncodeJSONIndent(EncodeFields(kSampleFields, &s), indent)) << indent;
    }
  }

  Clusters clusters(2);
  clusters[0].name = "c\"1";
  clusters[0].addons = {{"a", true}};
  clusters[1].vlans = {{}};
  clusters[1].vlans[0].subnets = {{}};
  EXPECT_EQ(EncodeListText(clusters, kClusterFields, "    "),
            EncodeJSONIndent(ToJSON(clusters), "    "));
  EXPECT_EQ(EncodeListText(Clusters{}, kClusterFields, "    "), "null");
  // A listing longer than one part of the writer, with texts to escape across the parts.
  Clusters many(400);
  for (std::size_t i = 0; i < many.size(); ++i) {
    many[i].name = "cluster <" + std::to_string(i) + "> & \"more\"\n\xe2\x80\xa8";
    many[i].server_url = std::string(200, 'u');
  }
  EXPECT_EQ(EncodeListText(many, kClusterFields, "    "), EncodeJSONIndent(ToJSON(many), "    "));
  Workers workers(1);
  workers[0].id = "w1";
  EXPECT_EQ(EncodeListText(workers, kWorkerFields, ""), EncodeJSON(ToJSON(workers)));
}

}  // namespace
}  // namespace tq::model
