// Service answers: any body, decoded the way the client does, into every record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/alb.h"
#include "model/cluster.h"
#include "model/cluster_config.h"
#include "model/cluster_subnet.h"
#include "model/dedicated_config.h"
#include "model/error_response.h"
#include "model/kube_version.h"
#include "model/logging_config.h"
#include "model/machine_type.h"
#include "model/region.h"
#include "model/service_binding.h"
#include "model/subnet.h"
#include "model/user_message.h"
#include "model/vlan.h"
#include "model/webhook.h"
#include "model/worker.h"
#include "sdk/encoding/json_parse.h"

namespace {

// Writes the record back only when FromJSON returned no error. Only the JSON library's exceptions
// are absorbed; another one escapes and the fuzzer reports it as a crash.
template <typename Record>
void Decode(const tq::Json& json) {
  // Value-initialised, so that members the body leaves out still hold defined values when ToJSON
  // reads them.
  Record record{};
  try {
    if (!tq::model::FromJSON(json, &record))
      (void)tq::EncodeJSONIndent(tq::model::ToJSON(record), "    ");
  } catch (const tq::Json::exception&) {
    // The client turns library exceptions of a decoder into its error.
  }
}

// As Decode but without the way back through ToJSON; used for the plain vectors at the end of the
// list below.
template <typename Record>
void DecodeOnly(const tq::Json& json) {
  Record record{};
  try {
    (void)tq::model::FromJSON(json, &record);
  } catch (const tq::Json::exception&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tq::Json json;
  // A body that does not parse ends the run here, so the decoders below see only well-formed
  // documents of whatever shape.
  if (tq::ParseFirstJSON(text, &json, "the answer")) return 0;
  (void)tq::EncodeJSONIndent(json, "    ");
  using namespace tq::model;
  // Each call reads the same unchanged document into a fresh record, so a refusal by one type does
  // not keep the later ones from being tried.
  Decode<Cluster>(json);
  Decode<Clusters>(json);
  Decode<Worker>(json);
  Decode<Workers>(json);
  Decode<KubeVersion>(json);
  Decode<KubeVersions>(json);
  Decode<MachineType>(json);
  Decode<MachineTypes>(json);
  Decode<ErrorResponse>(json);
  Decode<ConfigErrorResponse>(json);
  Decode<Region>(json);
  Decode<Regions>(json);
  Decode<UserMessage>(json);
  Decode<ClusterConfig>(json);
  Decode<WorkerConfig>(json);
  Decode<ALBConfig>(json);
  Decode<ClusterALB>(json);
  Decode<BoundServices>(json);
  Decode<DedicatedConfig>(json);
  Decode<LoggingConfigExtension>(json);
  Decode<NamespaceConfig>(json);
  Decode<Subnet>(json);
  Decode<VLAN>(json);
  Decode<ClusterWebhook>(json);
  Decode<UserSubnet>(json);
  DecodeOnly<std::vector<ALBConfig>>(json);
  DecodeOnly<std::vector<LoggingConfigExtension>>(json);
  DecodeOnly<std::vector<Subnet>>(json);
  DecodeOnly<std::vector<UserMessage>>(json);
  DecodeOnly<std::vector<VLAN>>(json);
  return 0;
}
