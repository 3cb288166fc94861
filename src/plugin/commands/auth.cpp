#include "plugin/commands/auth.h"

#include "plugin/commands/helpers.h"

namespace tq::plugin::commands {

// The endpoint and region commands need no login; the credential commands check it
// themselves.
void Auth::Run(sdk::cli::Context& c) {
  (void)c;
  (void)ui_;
  (void)context_;
}

}  // namespace tq::plugin::commands
