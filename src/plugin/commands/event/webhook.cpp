// webhook-create: registers a cluster's notification webhook.
#include "model/webhook.h"

#include <string>

#include "plugin/commands/event/event.h"
#include "plugin/commands/helpers.h"
#include "plugin/resources/settings.h"

namespace tq::plugin::commands::event {

void WebhookCreate(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  // Read in this order, so the first missing one is the one reported.
  std::string cluster = GetRequiredString(in, flag::kCluster, std::nullopt);
  model::ClusterWebhook webhook;
  webhook.type = GetRequiredString(in, flag::kType, std::nullopt);
  webhook.url = GetRequiredString(in, flag::kURL, std::nullopt);
  webhook.level = GetRequiredString(in, flag::kLevel, std::string(resources::DefaultWebhookLevel));
  if (MaybeError err = in.endpoint.RegisterWebhook(cluster, webhook)) {
    FailWithError(*err, ui);
  }
  ui.Ok();
}

}  // namespace tq::plugin::commands::event
