#include "plugin/commands/init.h"

#include "plugin/commands/endpoint_validation.h"
#include "plugin/resources/config.h"
#include "plugin/resources/settings.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

// The catalogue also declares `u` and `p`; they are not read.
void RunInit(Invocation& in) {
  std::string host = in.c.String("host");
  bool insecure = in.c.Bool("insecure");
  ValidateOstrelEndpoint(in.f.context, in.ui(), host, insecure, /*silent=*/false);

  sdk::plugin::PluginConfig& config = in.f.context.PluginConfig();
  (void)resources::SetConfig(resources::ManualInitKey, "true", config);
  (void)resources::SetConfig(resources::IsDedicatedKey, "", config);
  (void)config.Erase(resources::RegionKey);
  sdk::trace::Log({"unsetting the stored region as init was ran manually"});
}

}  // namespace tq::plugin::commands
