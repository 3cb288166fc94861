// The login check and the cached answer to whether the account is a dedicated one.
#pragma once

#include "plugin/commands/factory.h"
#include "sdk/plugin/plugin_context.h"
#include "sdk/terminal/ui.h"

namespace tq::plugin::commands {

/// True when the host session has an account; otherwise fails with "The client is not
/// yet configured. Run `cv login`.".
bool AssertConfigured(const sdk::plugin::PluginContext& context, sdk::terminal::UI& ui);

/// Whether the account is a dedicated one, cached in the settings store under
/// `resources::IsDedicatedKey`; an unreadable or empty cache asks the service and stores
/// the answer ("true" or "false"). A failed question counts as false.
/// The question goes through the factory's endpoint, like every other request.
bool isDedicated(Factory& f);

}  // namespace tq::plugin::commands
