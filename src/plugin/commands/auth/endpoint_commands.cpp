// Where requests go: api, regions, region and region-set.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "plugin/commands/auth/auth.h"
#include "plugin/commands/endpoint_validation.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/config.h"
#include "plugin/resources/service_queries.h"
#include "plugin/resources/settings.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/neutralise.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::auth {

namespace {

using resources::GetConfigWithDefault;
using resources::SetConfig;
using sdk::terminal::Neutralise;

// Shared by the prompt and the argument check, so a bad choice and a bad argument give the same
// hint.
const char kInvalidRegion[] =
    "The provided region is invalid. To list available regions, run cv tq regions.";

// Shows the stored settings as label and value pairs. A setting with no stored value shows its
// default, so the table tells what would be used and not only what was set.
void ShowAPI(Invocation& in) {
  const sdk::plugin::PluginConfig& config = in.f.context.PluginConfig();
  std::unique_ptr<sdk::terminal::Table> table = in.ui().Table({"", ""});
  table->Add(
      {i18n::T("API Endpoint:"),
       GetConfigWithDefault(resources::OstrelEndpointKey, resources::ProdOstrelEndpoint, config)});
  table->Add({i18n::T("API Version:"), GetConfigWithDefault(resources::APIVersionKey,
                                                            resources::DefaultAPIVersion, config)});
  table->Add({i18n::T("Skip SSL Validation:"),
              GetConfigWithDefault(resources::SkipSSLValidationKey, "false", config)});
  table->Add({i18n::T("Region:"), Neutralise(resources::getRegion(in.f.context))});
  table->Print();
}

// The certificate setting is stored for the user to see; requests verify certificates
// whatever it says.
void SetAPI(Invocation& in, const std::string& endpoint) {
  sdk::terminal::UI& ui = in.ui();
  if (endpoint.size() <= 4 || endpoint.compare(0, 5, "https") != 0) {
    if (!in.Get(flag::kInsecure)) {
      FailWithError(
          "Endpoint insecure requires --insecure argument to attempt to connect, endpoint is " +
              endpoint,
          ui);
    }
    ui.Say("%s", {i18n::T("Insecure argument present...")});
  }
  ui.Say("%s", {i18n::T("Setting api endpoint to {{.Endpoint}}...",
                        {{"Endpoint", sdk::terminal::EntityNameColor(endpoint)}})});

  sdk::plugin::PluginConfig& config = in.f.context.PluginConfig();
  std::string version = in.Get(flag::kAPIVersion);
  MaybeError err =
      SetConfig(resources::SkipSSLValidationKey, in.Get(flag::kSkipSSLValidation), config);
  if (!err) {
    err = SetConfig(resources::APIVersionKey,
                    version.empty() ? resources::DefaultAPIVersion : version, config);
  }
  if (err) FailWithError(*err, ui);

  // The endpoint is stored only once the service answers there: until then every other
  // command, and this one if it is interrupted, keeps the one stored before.
  const std::string target = endpoint.empty() ? resources::ProdOstrelEndpoint : endpoint;
  if (MaybeError failed = resources::ImportConfigFromEndpoint(target, config, *in.f.http)) {
    // The endpoint's own key name tells the next run that no endpoint is retained. A
    // library that could not be loaded says nothing about the endpoint.
    MaybeError reset;
    if (failed->fault != TransportFault::kLibrary) {
      reset = SetConfig(resources::OstrelEndpointKey,
                        endpoint.empty() ? "" : resources::OstrelEndpointKey, config);
    }
    sdk::trace::Log({"Endpoint is:", endpoint});
    FailWithError(reset ? reset->message : CouldNotAccessEndpoint(*failed), ui);
  }
  if (MaybeError stored = SetConfig(resources::OstrelEndpointKey, target, config))
    FailWithError(*stored, ui);
  ui.Ok();
}

std::vector<model::Region> ListRegions(Invocation& in) {
  auto regions = resources::GetRegions(in.f.context.PluginConfig(), *in.f.http);
  if (!regions) FailWithError(CouldNotAccessEndpoint(regions.error()), in.ui());
  return std::move(*regions);
}

// The last step for both a chosen and a typed region. The success message appears only once the
// write has worked.
void StoreRegion(Invocation& in, const std::string& region) {
  if (MaybeError err = SetConfig(resources::RegionKey, region, in.f.context.PluginConfig()))
    FailWithError(*err, in.ui());
  sdk::trace::Log({"Setting region:", region});
  in.ui().Ok();
}

// A required numbered choice: bad answers are asked again, and input that ends chooses
// nothing. Names are shown neutralised, so the choice is mapped back by position.
void ChooseRegion(Invocation& in, std::vector<std::string> names) {
  // Sorting must come before `shown` is built, because the two lists have to keep the same
  // positions.
  std::sort(names.begin(), names.end());
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(Neutralise(name));

  sdk::terminal::PromptOptions options;
  options.Required = true;
  std::string chosen;
  sdk::terminal::Prompt prompt = in.ui().ChoicesPrompt("Choose a region:", shown, &options);
  MaybeError err = prompt.Resolve(&chosen);
  // The position found in `shown` selects the raw name: with names "eu" and "us", choosing "us"
  // gives position 1 and stores names[1]. If two names look alike once neutralised, the first one
  // is taken.
  auto at = std::find(shown.begin(), shown.end(), chosen);
  // Covers a prompt that failed and one that returned text outside the list, which keeps the index
  // below in range.
  if (err || at == shown.end()) {
    sdk::trace::Log({"Error getting choice for region:", err ? err->message : "no choice"});
    FailWithError(i18n::T(kInvalidRegion), in.ui());
  }
  StoreRegion(in, names[at - shown.begin()]);
}

}  // namespace

// The number of arguments decides, not their content: no argument shows the settings, while an
// explicit empty argument goes to SetAPI and stands for the production endpoint.
void API(Invocation& in) {
  const std::vector<std::string>& args = in.c.Args();
  if (args.size() > 1) FailWithUsage(in.c, in.ui());
  if (args.empty()) {
    ShowAPI(in);
  } else {
    SetAPI(in, args[0]);
  }
}

void Regions(Invocation& in) {
  std::vector<model::Region> regions = ListRegions(in);
  std::unique_ptr<sdk::terminal::Table> table = in.ui().Table({"Region Name", "Region Alias"});
  for (const model::Region& region : regions) {
    // Neutralise is applied last, to the exact text that goes into the cell.
    table->Add({Neutralise(GetDisplayParameter(region.name)),
                Neutralise(GetDisplayParameter(region.alias))});
  }
  table->Print();
}

void Region(Invocation& in) {
  std::unique_ptr<sdk::terminal::Table> table = in.ui().Table({"", ""});
  table->Add({i18n::T("Region:"), Neutralise(resources::getRegion(in.f.context))});
  table->Print();
}

void RegionSet(Invocation& in) {
  const std::vector<std::string>& args = in.c.Args();
  if (args.size() > 1) FailWithUsage(in.c, in.ui());
  std::vector<model::Region> regions = ListRegions(in);

  // A production installation set up by hand targets the global endpoint again before a
  // region is chosen.
  if (isProdManualInit(in.f.context)) {
    sdk::trace::Log({"Force targeting global prod endpoint"});
    // Only the endpoint it returns to failed: the stored one stays for the next command.
    ValidateOstrelEndpoint(in.f.context, *in.f.http, in.ui(), resources::ProdOstrelEndpoint,
                           /*insecure=*/false, /*silent=*/true, /*retained=*/true);
  }

  if (args.empty()) {
    std::vector<std::string> names;
    for (const model::Region& region : regions) names.push_back(region.name);
    ChooseRegion(in, std::move(names));
    return;
  }
  const std::string& wanted = args[0];
  // An empty argument would match a region that has no alias.
  bool known = !wanted.empty() &&
               std::any_of(regions.begin(), regions.end(), [&](const model::Region& region) {
                 return region.name == wanted || region.alias == wanted;
               });
  if (!known) FailWithError(i18n::T(kInvalidRegion), in.ui());
  StoreRegion(in, wanted);
}

}  // namespace tq::plugin::commands::auth
