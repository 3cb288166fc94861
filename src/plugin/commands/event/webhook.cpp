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
  std::string cluster = GetRequiredString("cluster", std::nullopt, in.c, ui);
  model::ClusterWebhook webhook;
  webhook.type = GetRequiredString("type", std::nullopt, in.c, ui);
  webhook.url = GetRequiredString("url", std::nullopt, in.c, ui);
  webhook.level = GetRequiredString("level", std::string(resources::DefaultWebhookLevel), in.c, ui);
  if (MaybeError err = in.endpoint.RegisterWebhook(cluster, webhook)) {
    FailWithError(*err, ui);
  }
  ui.Ok();
}

}  // namespace tq::plugin::commands::event
