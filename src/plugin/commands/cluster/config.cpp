// cluster-config: downloads a cluster's kubectl configuration and prints the line that
// points the user's shell at it.
#include <cctype>
#include <cstdlib>
#include <string>
#include <vector>

#include "plugin/commands/cluster/cluster.h"
#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/kube_config.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/color.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::commands::cluster {

namespace {

// Resolves repeated separators, "." and ".." in the part of a path after its volume.
std::string CleanElements(const std::string& path, char separator) {
  bool rooted = !path.empty() && path[0] == separator;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(separator, start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out;
  if (rooted) out.push_back(separator);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out.push_back(separator);
    out += parts[i];
  }
  if (out.empty()) return std::string(1, '.');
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

std::string KubeconfigLine(const std::string& path, const std::string& os, bool shell_set) {
  if (os != "windows") return "export KUBECONFIG=" + Quoted(CleanElements(path, '/'));
  std::string text = Quoted(CleanWindowsPath(path));
  if (!shell_set) return "SET KUBECONFIG=" + text;
  for (char& ch : text)
    if (ch == '\\') ch = '/';
  text = "/" + text;
  size_t colon = text.find(':');
  if (colon != std::string::npos) text.erase(colon, 1);
  return "export KUBECONFIG=" + text;
}

void ClusterConfig(Invocation& in) {
  sdk::terminal::UI& ui = in.ui();
  const sdk::cli::Context& c = in.c;
  if (c.Args().empty()) FailWithError(i18n::T("cluster name or id is required"), ui);
  const std::string& name = c.Args()[0];
  bool yaml = GetFlag("yaml", c);
  bool export_only = GetFlag("export", c);
  bool admin = GetFlag("admin", c);
  std::string directory = Sprintf("%s/clusters", {in.f.context.PluginDirectory()});

  std::string path;
  MaybeError err = yaml ? resources::StoreKubeConfigYAML(in.endpoint, name, directory, admin, &path)
                        : resources::StoreKubeConfig(in.endpoint, name, directory, admin, &path);
  if (err) FailWithError(err->message, ui);

  if (!export_only) {
    ui.Ok();
    ui.Say("%s", {i18n::T("Cluster {{.Cluster}} configured successfully. Export environment "
                          "variables to start using Kubernetes.",
                          {{"Cluster", sdk::terminal::EntityNameColor(name)}})});
    ui.Say("");
  }
  sdk::trace::Logf("Current OS version detected: %s", {BuildOS()});
  ui.Say("%s", {sdk::terminal::CommandColor(
                   KubeconfigLine(path, BuildOS(), std::getenv("SHELL") != nullptr))});
}

}  // namespace tq::plugin::commands::cluster
