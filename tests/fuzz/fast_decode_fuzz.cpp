// The quick decoder of large listings against the ordinary one, on any text: whatever the
// quick one takes, the ordinary one must read to the very same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/cluster.h"
#include "model/worker.h"
#include "sdk/encoding/field_table_fast.h"
#include "sdk/encoding/json_parse.h"

namespace {

template <typename Record>
void Compare(const std::string& text, const tq::FieldTable& table) {
  std::string body = text;
  std::vector<Record> quick;
  if (!tq::FastDecodeList(&body, table, &quick)) return;
  if (body != text) std::abort();
  tq::Json value;
  std::vector<Record> ordinary;
  if (tq::ParseFirstJSON(text, &value, "the answer")) std::abort();
  try {
    if (tq::model::FromJSON(value, &ordinary)) std::abort();
  } catch (const tq::Json::exception&) {
    std::abort();
  }
  if (tq::EncodeJSON(tq::model::ToJSON(quick)) != tq::EncodeJSON(tq::model::ToJSON(ordinary))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Compare<tq::model::Cluster>(text, tq::model::kClusterFields);
  Compare<tq::model::Worker>(text, tq::model::kWorkerFields);
  return 0;
}
