// cluster-config: downloads a cluster's kubectl configuration and prints the line that
// points the user's shell at it.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/kube_config.h"
#include "plugin/resources/kube_config_fs.h"
#include "plugin/resources/kubectl_config.h"
#include "sdk/configuration/file_util.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::cluster {

namespace {

// Resolves repeated separators, "." and ".." in the part of a path after its volume, and
// drops a trailing separator.
std::string CleanElements(std::string path, char separator) {
  std::replace(path.begin(), path.end(), separator, '/');
  std::u8string normal = sdk::configuration::Utf8Path(path).lexically_normal().generic_u8string();
  std::string out(normal.begin(), normal.end());
  if (out.empty()) return std::string(1, '.');
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  std::replace(out.begin(), out.end(), '/', separator);
  return out;
}

std::string CleanWindowsPath(std::string path) {
  for (char& ch : path)
    if (ch == '/') ch = '\\';
  std::string volume;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    volume = path.substr(0, 2);
  } else if (path.rfind("\\\\", 0) == 0) {
    // A UNC volume: "\\host\share".
    size_t host_end = path.find('\\', 2);
    size_t share_end =
        host_end == std::string::npos ? std::string::npos : path.find('\\', host_end + 1);
    volume = path.substr(0, share_end);
  }
  std::string rest = path.substr(volume.size());
  if (rest.empty()) return volume.empty() ? "." : volume;
  return volume + CleanElements(rest, '\\');
}

std::string Quoted(const std::string& path) {
  return path.find(' ') != std::string::npos ? "\"" + path + "\"" : path;
}

// Characters that a POSIX shell takes literally in an unquoted word. "~" is not among them:
// it expands after the "=" and ":" of an assignment.
bool PlainForShell(char ch) {
  return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
         std::string_view("/._-+,:@%=").find(ch) != std::string_view::npos;
}

// True when `text` holds a character that the shell would not take literally, a blank
// aside.
bool SpecialForShell(const std::string& text) {
  for (char ch : text) {
    if (ch != ' ' && !PlainForShell(ch)) return true;
  }
  return false;
}

// Single quotes keep every character literal in a POSIX shell; a quote itself is closed,
// escaped and reopened.
std::string SingleQuoted(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\'') {
      out += "'\\''";
    } else {
      out += ch;
    }
  }
  return out + "'";
}

// A Windows path as a POSIX-style shell there reads it: forward slashes, a leading slash
// and no drive colon.
std::string PosixStyle(std::string text) {
  for (char& ch : text)
    if (ch == '\\') ch = '/';
  text = "/" + text;
  size_t colon = text.find(':');
  if (colon != std::string::npos) text.erase(colon, 1);
  return text;
}

Error Unwritable(const std::string& path) {
  return MakeError(
      Sprintf("The configuration was stored at %q, but that path cannot be written safely into "
              "the KUBECONFIG line.",
              {sdk::configuration::ShownPath(path)}));
}

}  // namespace

std::string BuildOS() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#else
  return "linux";
#endif
}

Expected<std::string> KubeconfigLine(const std::string& path, const std::string& os,
                                     bool shell_set) {
  if (resources::HasControlCharacters(path)) return Unwritable(path);
  if (os != "windows") {
    std::string clean = CleanElements(path, '/');
    return "export KUBECONFIG=" + (SpecialForShell(clean) ? SingleQuoted(clean) : Quoted(clean));
  }
  std::string clean = CleanWindowsPath(path);
  if (shell_set) {
    std::string text = PosixStyle(clean);
    return "export KUBECONFIG=" +
           (SpecialForShell(text) ? SingleQuoted(text) : PosixStyle(Quoted(clean)));
  }
  // cmd expands "%" and "!" even inside double quotes, and a '"' would end them.
  if (clean.find_first_of("%!\"") != std::string::npos) return Unwritable(path);
  // Quotes around the whole assignment keep cmd's special characters and blanks in the
  // value without making the quotes part of it.
  if (clean.find_first_of(" &|<>^()") != std::string::npos) {
    return "SET \"KUBECONFIG=" + clean + "\"";
  }
  return "SET KUBECONFIG=" + clean;
}

namespace {

void MergeIntoKubectlConfig(sdk::terminal::UI& ui, const std::string& cluster,
                            const std::string& stored) {
  auto file =
      resources::KubectlConfigFile(resources::CurrentKubectlEnvironment(), resources::PathExists);
  if (!file) FailWithError(file.error(), ui);
  auto context = resources::MergeKubeConfig(stored, *file);
  if (!context) FailWithError(context.error(), ui);
  ui.Ok();
  ui.Say("%s", {i18n::T("The configuration for {{.Cluster}} was added to {{.File}}.",
                        {{"Cluster", sdk::terminal::EntityNameColor(cluster)}, {"File", *file}})});
  ui.Say("%s", {i18n::T("The current context is now {{.Context}}.",
                        {{"Context", sdk::terminal::EntityNameColor(*context)}})});
}

}  // namespace

void ClusterConfig(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  if (c.Args().empty()) FailWithError(i18n::T("cluster name or id is required"), ui);
  const std::string& name = c.Args()[0];
  bool yaml = in.Get(flag::kYAML);
  bool export_only = in.Get(flag::kExport);
  bool admin = in.Get(flag::kAdmin);
  bool merge = in.Get(flag::kMerge);
  if (merge && export_only) {
    FailWithError(i18n::T("The flags --merge and --export cannot be used together."), ui);
  }
  std::string directory = Sprintf("%s/clusters", {in.f.context.PluginDirectory()});

  auto path = yaml ? resources::StoreKubeConfigYAML(in.endpoint, name, directory, admin)
                   : resources::StoreKubeConfig(in.endpoint, name, directory, admin);
  if (!path) FailWithError(path.error(), ui);
  if (merge) {
    MergeIntoKubectlConfig(ui, name, *path);
    return;
  }
  auto line = KubeconfigLine(*path, BuildOS(), std::getenv("SHELL") != nullptr);
  if (!line) FailWithError(line.error(), ui);

  if (!export_only) {
    ui.Ok();
    ui.Say("%s", {i18n::T("Cluster {{.Cluster}} configured successfully. Export environment "
                          "variables to start using Kubernetes.",
                          {{"Cluster", sdk::terminal::EntityNameColor(name)}})});
    ui.Say("");
  }
  sdk::trace::Logf("Current OS version detected: %s", {BuildOS()});
  // A shell evaluates the export line, and colour codes would be part of what it runs.
  const std::string shown = export_only ? *line : sdk::terminal::CommandColor(*line);
  if (in.f.result == nullptr) {
    ui.Say("%s", {shown});
    return;
  }
  *in.f.result << shown << '\n';
  in.f.result->flush();
}

}  // namespace tq::plugin::commands::cluster
