// The quick decoder of large listings against the ordinary one, on any text: whatever the
// quick one takes, into records that hold their texts or view them, the ordinary one must
// read to the very same records, which the direct writer writes as the document encoder does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "model/cluster.h"
#include "model/json_field.h"
#include "model/worker.h"
#include "sdk/encoding/field_table_fast.h"
#include "sdk/encoding/json_parse.h"

namespace {

// `Quick` records read the quick way through `table`, `Ordinary` ones the ordinary way.
template <typename Quick, typename Ordinary>
void Compare(const std::string& text, const tq::FieldTable& table) {
  std::string body = text;
  std::vector<Quick> quick;
  std::deque<std::string> unescaped;
  if (!tq::FastDecodeList(&body, table, &quick, &unescaped)) return;
  if (body != text) std::abort();
  tq::Json value;
  std::vector<Ordinary> ordinary;
  if (tq::ParseFirstJSON(text, &value, "the answer")) std::abort();
  try {
    if (tq::model::FromJSON(value, &ordinary)) std::abort();
  } catch (const tq::Json::exception&) {
    std::abort();
  }
  if (tq::EncodeJSON(tq::model::ToJSON(quick)) != tq::EncodeJSON(tq::model::ToJSON(ordinary))) {
    std::abort();
  }
  // The listing's direct writer writes what the document encoder writes.
  if (tq::model::EncodeListText(quick, table, "    ") !=
      tq::EncodeJSONIndent(tq::model::ToJSON(ordinary), "    ")) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::model;
  const std::string text(reinterpret_cast<const char*>(data), size);
  Compare<Cluster, Cluster>(text, kClusterFields);
  Compare<Worker, Worker>(text, kWorkerFields);
  Compare<ClusterView, Cluster>(text, kClusterViewFields);
  Compare<WorkerView, Worker>(text, kWorkerViewFields);
  return 0;
}
