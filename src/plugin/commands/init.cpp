#include "plugin/commands/init.h"

#include "plugin/commands/command_flags.h"
#include "plugin/commands/endpoint_validation.h"
#include "plugin/commands/failure.h"
#include "plugin/resources/config.h"
#include "plugin/resources/settings.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands {

// The row also declares `u` and `p`; they are not read.
void RunInit(Invocation& in) {
  std::string host = in.Get(flag::kHost);
  bool insecure = in.Get(flag::kInsecure);
  ValidateOstrelEndpoint(in.f.context, *in.f.http, in.ui(), host, insecure, /*silent=*/false);

  // Unsaved, the next command would forget the endpoint or keep the old region: the
  // command fails instead.
  sdk::plugin::PluginConfig& config = in.f.context.PluginConfig();
  MaybeError err = resources::SetConfig(resources::ManualInitKey, "true", config);
  if (!err) err = resources::SetConfig(resources::IsDedicatedKey, "", config);
  if (!err) err = config.Erase(resources::RegionKey);
  if (err) FailWithError(*err, in.ui());
  sdk::trace::Log({"unsetting the stored region as init was ran manually"});
}

}  // namespace tq::plugin::commands
