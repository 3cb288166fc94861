// The command registry: every catalogue command with the handler that serves it and the
// function that carries it out.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/commands/factory.h"
#include "plugin/resources/ostrel_endpoint.h"
#include "sdk/cli/app.h"

namespace tq::plugin::commands {

/// One command line being carried out, as its handler's first steps leave it.
struct Invocation {
  Factory& f;
  sdk::cli::Context& c;
  /// Built by the handler's first steps; left empty by `Auth` and `Init`.
  resources::OstrelEndpoint endpoint;
  /// Known only where the handler asks (`Cluster`, `Worker`, `Resource`).
  bool dedicated = false;
  bool json = false;
  bool silent = false;

  sdk::terminal::UI& ui() { return f.ui; }
};

/// A listing's table: "OK" and `headings`, or with `-s` neither (as many blank headings keep
/// the columns).
std::unique_ptr<sdk::terminal::Table> ListingTable(Invocation& in,
                                                   const std::vector<std::string>& headings);

using RunFunction = void (*)(Invocation&);

/// A handler: its shared first steps, then `run`.
using Handler = void (*)(Factory&, sdk::cli::Context&, RunFunction run);

struct Route {
  std::string_view name;
  std::string_view handler_name;
  Handler handler;
  /// Null while the command is not built: running it fails with a clear message.
  RunFunction run;
};

/// All 43 routes, in the order the catalogue declares its commands.
const std::vector<Route>& Routes();

/// The route of `name`, or null.
const Route* FindRoute(std::string_view name);

/// Runs the command of `c` through its route's handler.
void RunRoute(const Route& route, Factory& f, sdk::cli::Context& c);

// The handlers, with the first steps every command of theirs shares.
void Cluster(Factory& f, sdk::cli::Context& c, RunFunction run);
void Worker(Factory& f, sdk::cli::Context& c, RunFunction run);
void Resource(Factory& f, sdk::cli::Context& c, RunFunction run);
void Auth(Factory& f, sdk::cli::Context& c, RunFunction run);
void Init(Factory& f, sdk::cli::Context& c, RunFunction run);
void Event(Factory& f, sdk::cli::Context& c, RunFunction run);
void Alb(Factory& f, sdk::cli::Context& c, RunFunction run);

}  // namespace tq::plugin::commands
