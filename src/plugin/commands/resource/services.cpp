// cluster-services, cluster-service-bind and cluster-service-unbind, with the service-key
// routines that run the host CLI for a dedicated account.
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "plugin/commands/helpers.h"
#include "plugin/commands/resource/resource.h"
#include "plugin/i18n/i18n.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"
#include "sdk/wipe.h"

namespace tq::plugin::commands::resource {

namespace {

using sdk::plugin::CliCommander;
using sdk::plugin::CliResult;

// Service keys hold credentials: whatever held one is cleared as soon as it is used.
void Wipe(std::string* text) {
  // clear() alone only resets the length and leaves the bytes in the buffer, so they are
  // overwritten first, while size() still tells how many there are.
  WipeMemory(text->data(), text->size());
  text->clear();
}

// cv reads an argument that begins with "-" as one of its options.
bool LooksLikeOption(const std::string& value) {
  return !value.empty() && value.front() == '-';
}

// Runs cv with its fixed words and then the values (instances, keys, IDs), refusing any
// value that cv would read as an option.
CliResult RunCv(CliCommander& cli, std::initializer_list<std::string> words,
                std::initializer_list<std::string> values) {
  std::vector<std::string> args(words);
  // Only the values are checked. The fixed words come from this code and may be options
  // themselves, such as the "-f" of key-delete.
  for (const std::string& value : values) {
    if (LooksLikeOption(value)) {
      CliResult refused;
      // A refusal travels in start_error, the field from which callers take their message when cv
      // did not start.
      refused.start_error = "cv: refused to pass \"" + value + "\", which begins with \"-\"";
      return refused;
    }
    args.push_back(value);
  }
  // The joined line is for the trace only. CliExec gets the separate arguments, where a value with
  // spaces is still one element.
  std::string line = "cv";
  for (const std::string& arg : args) line += " " + arg;
  sdk::trace::Logf("Running %s", {line});
  CliResult result = cli.CliExec("cv", args);
  if (!result.Succeeded()) sdk::trace::Logf("cv did not succeed: %s", {result.Failure()});
  return result;
}

// The output's lines without their line ends.
std::vector<std::string> Lines(const std::string& text) {
  // "a\r\n\nb\n" gives "a", "" and "b": blank lines inside are kept, while the last line end adds
  // no empty line.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return lines;
}

// The start of the JSON object that ends `text`, matching braces back from the end outside
// strings, so that nested objects and braces inside values stay whole; npos when the text
// does not end in such an object.
size_t TrailingObjectStart(const std::string& text) {
  // For ok {"a":{"b":"}"}} the two closing braces raise the depth to 2, the brace inside the
  // string is skipped, the inner "{" lowers it to 1 and the outer one, at index 3, to 0, so 3 is
  // returned.
  size_t end = text.find_last_not_of(" \t\r\n");
  if (end == std::string::npos || text[end] != '}') return std::string::npos;
  int depth = 0;
  bool in_string = false;
  // The index is unsigned, so it is tested before the decrement; the loop still visits index 0 and
  // then stops.
  for (size_t i = end + 1; i-- > 0;) {
    char ch = text[i];
    if (ch == '"') {
      size_t backslashes = 0;
      while (backslashes < i && text[i - 1 - backslashes] == '\\') ++backslashes;
      // An odd run of backslashes escapes the quote, an even run escapes only itself: \" stays
      // inside the string, while \\" ends it.
      if (backslashes % 2 == 0) in_string = !in_string;
    } else if (!in_string && ch == '}') {
      ++depth;
    } else if (!in_string && ch == '{' && --depth == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// RunCv would refuse such a value too; checking it up front ends the command with a clear message
// before the service is asked to change anything.
void RefuseOptionLikeInstance(const std::string& instance, sdk::terminal::UI& ui) {
  if (LooksLikeOption(instance)) {
    FailWithError(Sprintf("The service instance '%s' is not valid: a service instance name or "
                          "ID cannot begin with '-'.",
                          {instance}),
                  ui);
  }
}

CliCommander& Commander(Invocation& in) {
  // A commander set in the factory takes precedence over the default one.
  return in.f.commander != nullptr ? *in.f.commander : sdk::plugin::DefaultCliCommander();
}

}  // namespace

// Bind and unbind must build the same name: dedicatedCorvelCliKeyDelete compares a recorded key
// with it, so changing the prefix would stop unbind from deleting keys made earlier.
std::string BindKeyName(const std::string& instance) {
  return Sprintf("%s%s", {"kube-", instance});
}

MaybeError getDedicatedServiceKey(CliCommander& cli, const std::string& instance,
                                  const std::string& wanted, std::string* out) {
  CliResult result = RunCv(cli, {"service", "keys"}, {instance});
  // Only a failure to start is checked here; a cv that ran and failed is recognised by the
  // "FAILED" line in its output.
  if (!result.Started()) {
    *out = result.err;
    return MakeError(result.start_error);
  }
  std::vector<std::string> lines = Lines(result.out);
  std::string candidate;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The lines are read in order and the first decisive one ends the search. For "name", "k1",
    // "kube-db" a wanted "kube-db" is returned itself, while a wanted "kube-x" gives "k1".
    if (lines[i] == wanted) {
      *out = wanted;
      return std::nullopt;
    }
    // The bound check covers a heading that is the last line, as when no key is listed; the
    // candidate then stays empty.
    if (lines[i] == "name" && i + 1 < lines.size()) candidate = lines[i + 1];
    if (lines[i] == "FAILED") {
      std::string joined;
      for (size_t j = 0; j < lines.size(); ++j) joined += (j == 0 ? "" : " ") + lines[j];
      *out = joined;
      return MakeError(i18n::T("Unable to get the service key"));
    }
  }
  *out = candidate;
  return std::nullopt;
}

// On success the caller owns credentials in *out and must wipe them. The exit status is not looked
// at: output without "{" is what tells that there is no key to show.
MaybeError getDedicatedServiceKeyDetails(CliCommander& cli, const std::string& instance,
                                         const std::string& key, std::string* out) {
  CliResult result = RunCv(cli, {"service", "key-show"}, {instance, key});
  if (!result.Started()) {
    *out = result.err;
    return MakeError(result.start_error);
  }
  // The lines joined without their line ends.
  std::string joined;
  const std::string& text = result.out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A "\r" is dropped only before "\n" or at the very end; one elsewhere is part of the text and
    // stays.
    bool line_end =
        text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'));
    if (!line_end) joined += text[i];
  }
  // text refers to result.out and is empty from here on, so everything below works on joined.
  Wipe(&result.out);

  size_t last = joined.rfind('{');
  if (last == std::string::npos) {
    Wipe(&joined);
    out->clear();
    return MakeError(i18n::T("Unable to parse the service key json"));
  }
  // When the output does not end in a balanced object, the text from the last "{" is used instead.
  size_t start = TrailingObjectStart(joined);
  *out = joined.substr(start != std::string::npos ? start : last);
  Wipe(&joined);
  return std::nullopt;
}

// Looks for a key first and creates one only when none is listed, so binding the same instance
// again reuses the key. Each step that fails returns at once with error set and json empty.
CreatedKey dedicatedCorvelCliKeyCreate(CliCommander& cli, const std::string& instance,
                                       const std::string& key_name) {
  CreatedKey created;
  std::string found;
  if (MaybeError err = getDedicatedServiceKey(cli, instance, key_name, &found)) {
    created.error = err->message + ": " + found;
    return created;
  }
  // This may be a key other than key_name, so later steps use created.name.
  created.name = found;
  if (created.name.empty()) {
    if (!RunCv(cli, {"service", "key-create"}, {instance, key_name}).Succeeded()) {
      created.error = i18n::T(
          "There was an issue creating the service key, verify that the service instance: "
          "{{.SRV_INSTANCE}}",
          {{"SRV_INSTANCE", instance}});
      return created;
    }
    // The output of key-create is not read; the key goes by the name it was asked to have.
    created.name = key_name;
  }
  std::string json;
  if (MaybeError err = getDedicatedServiceKeyDetails(cli, instance, created.name, &json)) {
    created.error = err->message + ": " + json;
    return created;
  }
  // The credentials now belong to the caller, which wipes them after the bind request.
  created.json = std::move(json);
  return created;
}

// Ends in one of three ways: message set and nothing deleted, error set because the deletion
// failed, or both empty after a deletion.
DeletedKey dedicatedCorvelCliKeyDelete(CliCommander& cli, const std::string& recorded_key,
                                       const std::string& instance) {
  const std::string bind_key = BindKeyName(instance);
  DeletedKey deleted;
  std::string key = recorded_key;
  std::string details;
  if (!key.empty()) {
    // The details serve only to tell whether the key exists. Any error from the lookup counts as
    // absent, and then nothing is deleted.
    if (getDedicatedServiceKeyDetails(cli, instance, key, &details)) {
      // Having no recorded key differs from a recorded one: the bind key is then tried by name,
      // and it needs no comparison.
      deleted.message = i18n::T("The key indicated in the annotation was already absent");
    } else if (key != bind_key) {
      deleted.message = i18n::T("The service key was not created by bind");
    }
  } else {
    key = bind_key;
    if (getDedicatedServiceKeyDetails(cli, instance, key, &details)) {
      deleted.message = i18n::T("The service key could not be found or did not match");
    }
  }
  // Wiped before the early return below, so the credentials are cleared on every path.
  Wipe(&details);
  if (!deleted.message.empty()) return deleted;

  // Reached only with a key that was just found and whose name equals BindKeyName(instance).
  CliResult result = RunCv(cli, {"service", "key-delete", "-f"}, {instance, key});
  if (!result.Succeeded()) deleted.error = result.Failure();
  return deleted;
}

// Changes the entries in place and runs cv once for each, so a long list takes as many runs.
void dedicatedCorvelCliKeyShow(CliCommander& cli, model::BoundServices* services) {
  for (model::BoundService& service : *services) {
    // An ID from the service that cv would read as an option is not asked about.
    if (LooksLikeOption(service.service_id)) continue;
    CliResult result = RunCv(cli, {"service", "show"}, {service.service_id});
    if (!result.Succeeded()) {
      service.service_name += " Service Has Been Deleted";
      // The emptied ID and key show as "-" in the table, through GetDisplayParameter.
      service.service_id.clear();
      service.service_key_name.clear();
      continue;
    }
    size_t at = result.out.find("Service:");
    // Output without the "Service:" label leaves the name as the service sent it.
    if (at == std::string::npos) continue;
    at += std::string("Service:").size();
    size_t end = result.out.find('\n', at);
    // The name runs to the end of its line: "Service:  my-db \r\n" gives "  my-db \r", trimmed
    // below to "my-db". On a last line without a line end, npos takes the rest.
    std::string name = result.out.substr(at, end == std::string::npos ? end : end - at);
    size_t first = name.find_first_not_of(" \t\r\n\v\f");
    size_t last = name.find_last_not_of(" \t\r\n\v\f");
    // A label followed only by blanks gives an empty name; substr with first at npos would throw.
    service.service_name = first == std::string::npos ? "" : name.substr(first, last - first + 1);
  }
}

void ClusterServices(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  if (c.Args().size() != 1) FailWithUsage(c, ui);
  const std::string& cluster = c.Args()[0];
  // With this switch the namespace flag is not read at all, and the empty name in the request
  // stands for every namespace.
  bool all_namespaces = in.Get(flag::kAllNamespaces);
  std::string namespace_name =
      all_namespaces ? "" : GetRequiredString(in, flag::kNamespace, "default");

  auto services = in.endpoint.ListBoundServices(cluster, namespace_name);
  if (!services) FailWithError(services.error(), ui);
  if (services->empty()) {
    if (all_namespaces) {
      ui.Say("There are no bound services in any of the namespaces.");
    } else {
      ui.Say("There are no bound services in the %s namespace.", {namespace_name});
    }
    return;
  }
  // Names are filled in before the output is chosen, so JSON and table show the same ones.
  if (in.dedicated) dedicatedCorvelCliKeyShow(Commander(in), &*services);
  if (in.json) {
    WriteJSON(model::ToJSON(*services), ui);
    return;
  }

  std::unique_ptr<sdk::terminal::Table> table =
      ListingTable(in, {"Service", "Instance GUID", "Key", "Namespace"});
  for (const model::BoundService& service : *services) {
    table->Add({GetDisplayParameter(service.service_name), GetDisplayParameter(service.service_id),
                GetDisplayParameter(service.service_key_name),
                GetDisplayParameter(service.namespace_name)});
  }
  table->Print();
}

namespace {

// A dedicated account binds through a service key that the host CLI finds or creates.
Expected<model::ServiceBindResponse> BindWithServiceKey(Invocation& in, const std::string& cluster,
                                                        const std::string& namespace_name,
                                                        const std::string& instance) {
  sdk::terminal::UI& ui = in.ui();
  RefuseOptionLikeInstance(instance, ui);
  // The key is found or created before the bind request, which needs its name and JSON. If that
  // request then fails, a newly created key remains.
  CreatedKey key = dedicatedCorvelCliKeyCreate(Commander(in), instance, BindKeyName(instance));
  if (!key.error.empty()) FailWithError(key.error, ui);
  auto response = in.endpoint.BindDedicatedServiceToNamespace(cluster, namespace_name, instance,
                                                              key.name, key.json);
  // Wiped before the response is returned, because the caller ends the command on an error and
  // would leave no later chance.
  Wipe(&key.json);
  return response;
}

}  // namespace

void ClusterServiceBind(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  // Must come before the arguments are indexed; arguments after the third are ignored.
  if (c.Args().size() < 3) FailWithUsage(c, ui);
  const std::string& cluster = c.Args()[0];
  const std::string& namespace_name = c.Args()[1];
  const std::string& instance = c.Args()[2];
  ui.Say("Binding service instance to namespace...");

  // Both branches give the same response type, so the failure check and the output below serve
  // either kind of account.
  auto response = in.dedicated
                      ? BindWithServiceKey(in, cluster, namespace_name, instance)
                      : in.endpoint.BindServiceToNamespace(cluster, namespace_name, instance);
  if (!response) FailWithError(response.error(), ui);

  ui.Ok();
  ui.Say("Namespace:\t%s", {sdk::terminal::EntityNameColor(response->namespace_id)});
  ui.Say("Secret name:\t%s", {sdk::terminal::EntityNameColor(response->secret_name)});
}

void ClusterServiceUnbind(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  ui.Say("Unbinding service instance...");
  if (c.Args().size() < 3) FailWithUsage(c, ui);
  const std::string& cluster = c.Args()[0];
  const std::string& namespace_name = c.Args()[1];
  const std::string& instance = c.Args()[2];

  // A public account's command ends in this block: no service key is handled by the plug-in, so cv
  // is not run.
  if (!in.dedicated) {
    if (MaybeError err =
            in.endpoint.UnbindServiceFromNamespace(cluster, namespace_name, instance)) {
      FailWithError(*err, ui);
    }
    ui.Ok();
    return;
  }

  // Checked before the unbind request: RunCv would refuse the instance later, when the binding was
  // already gone and its key left behind.
  RefuseOptionLikeInstance(instance, ui);
  auto response =
      in.endpoint.UnbindDedicatedServiceFromNamespace(cluster, namespace_name, instance);
  if (!response) FailWithError(response.error(), ui);
  // The service decides whether the key may go; one that another namespace still uses is kept, and
  // the command succeeds.
  if (!response->service_key_should_be_deleted) {
    ui.Ok();
    ui.Say("%s", {i18n::T("The service key was not deleted as it is bound to another namespace.")});
    return;
  }
  // service_key_guid is used as the key's name for cv; when it is empty the bind key is tried
  // instead.
  DeletedKey deleted =
      dedicatedCorvelCliKeyDelete(Commander(in), response->service_key_guid, instance);
  // The binding is already removed at this point, so a failure here concerns the key alone.
  if (!deleted.error.empty()) FailWithError(deleted.error, ui);
  ui.Say("%s", {deleted.message});
  ui.Ok();
}

}  // namespace tq::plugin::commands::resource
