// The kubectl configuration files that cluster-config --merge reads: the stored one (from the
// service) and the user's own, merged into each other both ways.
#include <cstddef>
#include <cstdint>
#include <string>

#include "plugin/resources/kubectl_config.h"

namespace {

constexpr char kStored[] =
    "clusters: [{name: a, cluster: {certificate-authority: ca.pem, server: 'https://a'}}]\n"
    "users: [{name: u, user: {client-key: k.pem}}]\n"
    "contexts: [{name: a, context: {cluster: a, user: u}}]\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tq::plugin::resources;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto fixed = ReadKubeEntries(kStored, "/s/a/k.yml", false);
  if (fixed) (void)MergeKubeEntries(text, "/h/.kube/config", *fixed);
  auto entries = ReadKubeEntries(text, "/s/a/k.yml", size % 2 == 1);
  if (entries) (void)MergeKubeEntries(kStored, "/h/.kube/config", *entries);
  return 0;
}
