#include "plugin/resources/kube_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "plugin/resources/config.h"
#include "plugin/resources/zip_library.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/random_bytes.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::resources {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateDir = 0700;
constexpr mode_t kPrivateFile = 0600;

Error SystemError(const char* op, const std::string& path, int err) {
  return MakeError(Sprintf("%s %s: %s", {op, path, std::strerror(err)}));
}

// Creates `path` and its missing parents, each with `mode`; existing ones are left as
// they are.
void MakeDirs(const std::string& path, mode_t mode) {
  std::error_code ec;
  if (path.empty() || fs::is_directory(path, ec)) return;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty() && parent != fs::path(path)) MakeDirs(parent.string(), mode);
  ::mkdir(path.c_str(), mode);
}

void RemoveAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// Removes a path when the operation that made it ends, whatever the outcome.
struct RemoveOnExit {
  std::string path;
  bool directory = false;
  ~RemoveOnExit() {
    if (path.empty()) return;
    if (directory) {
      RemoveAll(path);
    } else {
      ::unlink(path.c_str());
    }
  }
};

MaybeError WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SystemError("write", path, errno);
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return std::nullopt;
}

// Creates or truncates `destination` and writes `body` into it; a partial file is removed.
// O_NOFOLLOW: a link planted at the destination must not redirect the credentials.
MaybeError WriteFile(const std::string& destination, const std::string& body, mode_t mode) {
  int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return SystemError("open", destination, errno);
  ::fchmod(fd, mode);
  MaybeError err = WriteAll(fd, body.data(), body.size(), destination);
  if (::close(fd) != 0 && !err) err = SystemError("close", destination, errno);
  if (err) ::unlink(destination.c_str());
  return err;
}

std::vector<std::string> SortedEntries(const std::string& dir, MaybeError* err) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  if (ec) *err = MakeError(Sprintf("open %s: %s", {dir, ec.message()}));
  std::sort(names.begin(), names.end());
  return names;
}

// The first directory of `dir` whose name begins with "kubeConfig".
MaybeError kubeConfigDir(const std::string& dir, std::string* out) {
  MaybeError err;
  for (const std::string& name : SortedEntries(dir, &err)) {
    std::error_code ec;
    if (name.rfind("kubeConfig", 0) == 0 && fs::is_directory(dir + "/" + name, ec)) {
      *out = dir + "/" + name;
      sdk::trace::Logf("Located unzipped directory: %s", {*out});
      return std::nullopt;
    }
  }
  if (err) return err;
  return MakeError("Unable to locate extracted configuration directory");
}

bool IsDriveLetter(const std::string& part) {
  return part.size() == 2 && part[1] == ':' && std::isalpha(static_cast<unsigned char>(part[0]));
}

// The entry's name as a path relative to the destination, or false when it would land
// outside. Backslashes count as separators, as archive tools on Windows write them.
bool RelativeEntryPath(std::string name, std::string* out) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (!name.empty() && name[0] == '/') return false;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return false;
      parts.pop_back();
      continue;
    }
    if (parts.empty() && IsDriveLetter(part)) return false;
    parts.push_back(part);
  }
  out->clear();
  for (const std::string& part : parts) *out += (out->empty() ? "" : "/") + part;
  return true;
}

std::string ZipError(const ZipLibrary& zip, zip_t* archive) {
  return Sprintf("zip: %s", {zip.strerror(archive)});
}

MaybeError extractAndWriteFile(const ZipLibrary& zip, zip_t* archive, zip_uint64_t index,
                               const std::string& destination, uint64_t max_bytes,
                               uint64_t* total) {
  zip_stat_t st;
  zip.stat_init(&st);
  if (zip.stat_index(archive, index, 0, &st) != 0) return MakeError(ZipError(zip, archive));
  std::string name = st.name != nullptr ? st.name : "";

  zip_uint8_t opsys = ZIP_OPSYS_DEFAULT;
  zip_uint32_t attributes = 0;
  zip.file_get_external_attributes(archive, index, 0, &opsys, &attributes);
  mode_t mode = opsys == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
  if (S_ISLNK(mode)) {
    return MakeError(Sprintf("Refusing archive entry %q: symbolic links are not unpacked", {name}));
  }
  std::string relative;
  if (!RelativeEntryPath(name, &relative)) {
    return MakeError(
        Sprintf("Refusing archive entry %q: it would be written outside %s", {name, destination}));
  }
  bool is_dir = !name.empty() && (name.back() == '/' || name.back() == '\\');
  if (relative.empty()) {
    if (is_dir) return std::nullopt;  // the destination itself
    return MakeError(Sprintf("Refusing archive entry %q: it names no file", {name}));
  }
  std::string target = destination + "/" + relative;
  if (is_dir) {
    MakeDirs(target, kPrivateDir);
    return std::nullopt;
  }

  if ((st.valid & ZIP_STAT_SIZE) && st.size > max_bytes - std::min(*total, max_bytes)) {
    return MakeError(Sprintf("The configuration archive unpacks to more than %d bytes",
                             {static_cast<int64_t>(max_bytes)}));
  }
  // The owner's bits of the archive are kept; group and others get nothing.
  mode_t file_mode = mode & 0700;
  if (file_mode == 0) file_mode = kPrivateFile;
  MakeDirs(fs::path(target).parent_path().string(), kPrivateDir);

  zip_file_t* entry = zip.fopen_index(archive, index, 0);
  if (entry == nullptr) return MakeError(ZipError(zip, archive));
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, file_mode);
  if (fd < 0) {
    int e = errno;
    zip.fclose(entry);
    return SystemError("open", target, e);
  }
  ::fchmod(fd, file_mode);
  MaybeError err;
  char buffer[32768];
  while (!err) {
    zip_int64_t n = zip.fread(entry, buffer, sizeof buffer);
    if (n < 0) {
      err = MakeError(Sprintf("zip: %s", {zip.file_strerror(entry)}));
      break;
    }
    if (n == 0) break;
    *total += static_cast<uint64_t>(n);
    if (*total > max_bytes) {
      err = MakeError(Sprintf("The configuration archive unpacks to more than %d bytes",
                              {static_cast<int64_t>(max_bytes)}));
      break;
    }
    err = WriteAll(fd, buffer, static_cast<size_t>(n), target);
  }
  if (::close(fd) != 0 && !err) err = SystemError("close", target, errno);
  zip.fclose(entry);
  return err;
}

std::string TargetDirectory(const std::string& base, const std::string& cluster, bool admin) {
  return base + "/" + cluster + (admin ? "-admin" : "");
}

}  // namespace

MaybeError CheckClusterDirectoryName(const std::string& cluster) {
  size_t first = cluster.find_first_not_of(" \t\n\v\f\r");
  bool blank = first == std::string::npos;
  if (blank || cluster == "." || cluster == ".." ||
      cluster.find_first_of(std::string("/\\\0", 3)) != std::string::npos) {
    return MakeError(
        Sprintf("The cluster name or ID %q cannot be used as the name of its configuration "
                "directory.",
                {cluster}));
  }
  return std::nullopt;
}

MaybeError DownloadBinary(OstrelEndpoint& endpoint, const std::string& path,
                          const std::string& destination) {
  sdk::trace::Logf("Downloading binary from %s to %s", {path, destination});
  sdk::rest::HTTPRequest request;
  request.method = "GET";
  request.url = endpoint.base_url + path;
  request.header.Set("Authorization", endpoint.access_token);
  request.header.Set("X-Auth-Refresh-Token", endpoint.refresh_token);
  request.header.Set("X-Auth-Resource-Account", endpoint.account_id);
  request.header.Set("X-Region", endpoint.context ? getRegion(*endpoint.context) : "");

  sdk::rest::HTTPResponse response;
  MaybeError err = endpoint.client().http_client->Send(request, &response);
  if (response.status_code > 299) {
    if (err) return MakeError("Unable to download config. Error reading response");
    Error failure = MakeError(response.body);
    failure.status_code = response.status_code;
    failure.body = response.body;
    return failure;
  }
  if (err) return err;
  return WriteFile(destination, response.body, kPrivateFile);
}

MaybeError Unzip(const std::string& archive, const std::string& destination, uint64_t max_bytes) {
  std::string load_error;
  const ZipLibrary* library = LoadZip(&load_error);
  if (library == nullptr) return MakeError(load_error);
  const ZipLibrary& zip = *library;
  int code = 0;
  zip_t* za = zip.open(archive.c_str(), ZIP_RDONLY, &code);
  if (za == nullptr) {
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    Error err = MakeError(Sprintf("zip: %s", {zip.error_strerror(&error)}));
    zip.error_fini(&error);
    return err;
  }
  MakeDirs(destination, kPrivateDir);
  std::error_code ec;
  MaybeError err;
  if (!fs::is_directory(destination, ec)) err = SystemError("mkdir", destination, ENOENT);
  uint64_t total = 0;
  zip_int64_t count = zip.get_num_entries(za, 0);
  for (zip_int64_t i = 0; !err && i < count; ++i) {
    err =
        extractAndWriteFile(zip, za, static_cast<zip_uint64_t>(i), destination, max_bytes, &total);
  }
  zip.discard(za);
  return err;
}

MaybeError StoreKubeConfig(OstrelEndpoint& endpoint, const std::string& cluster,
                           const std::string& base, bool admin, std::string* path) {
  if (MaybeError err = CheckClusterDirectoryName(cluster)) return err;
  // Nothing is downloaded or stored when the archive could not be unpacked.
  std::string load_error;
  if (LoadZip(&load_error) == nullptr) return MakeError(load_error);
  MakeDirs(base, kPrivateDir);

  std::string resource = "/clusters/" + cluster + "/config" + (admin ? "/admin" : "");
  std::string archive = Sprintf("%s/kubeConfig-%d.zip", {base, sdk::RandomBelow(9999)});
  if (MaybeError err = DownloadBinary(endpoint, resource, archive)) return err;
  RemoveOnExit archive_cleanup{archive, false};

  // Unpacked apart from the stored configurations, so only this archive's directory is
  // found and a bad archive leaves the previous configuration untouched.
  std::string staging_template = base + "/.kubeConfig-unpack-XXXXXX";
  if (::mkdtemp(staging_template.data()) == nullptr) {
    return SystemError("mkdir", staging_template, errno);
  }
  std::string staging = staging_template;
  RemoveOnExit staging_cleanup{staging, true};
  if (MaybeError err = Unzip(archive, staging)) return err;

  std::string unpacked;
  if (MaybeError err = kubeConfigDir(staging, &unpacked)) return err;
  MaybeError list_err;
  std::string config_name;
  for (const std::string& name : SortedEntries(unpacked, &list_err)) {
    if (name.find(".yml") != std::string::npos) {
      config_name = name;
      break;
    }
  }
  if (list_err) return list_err;
  if (config_name.empty()) return MakeError("Unable to locate kube config in zip archive");

  std::string target = TargetDirectory(base, cluster, admin);
  std::string previous = staging + "/previous";
  std::error_code ec;
  bool had_previous = fs::symlink_status(target, ec).type() != fs::file_type::not_found;
  if (had_previous && ::rename(target.c_str(), previous.c_str()) != 0) {
    return SystemError("remove", target, errno);
  }
  if (::rename(unpacked.c_str(), target.c_str()) != 0) {
    if (had_previous) ::rename(previous.c_str(), target.c_str());
    return MakeError(Sprintf("Unable to extract config archive to desired location: %s", {target}));
  }
  *path = target + "/" + config_name;
  return std::nullopt;
}

MaybeError StoreKubeConfigYAML(OstrelEndpoint& endpoint, const std::string& cluster,
                               const std::string& base, bool admin, std::string* path) {
  if (MaybeError err = CheckClusterDirectoryName(cluster)) return err;
  std::string resource =
      "/clusters/" + cluster + "/config" + (admin ? "/admin" : "") + "?format=yaml";
  std::string dir = TargetDirectory(base, cluster, admin);
  MakeDirs(dir, kPrivateDir);
  std::string file = dir + "/kube-config-" + cluster + ".yml";

  std::string download = dir + "/.kube-config-XXXXXX";
  int fd = ::mkstemp(download.data());
  if (fd < 0) return SystemError("open", download, errno);
  ::close(fd);
  RemoveOnExit download_cleanup{download, false};
  if (MaybeError err = DownloadBinary(endpoint, resource, download)) return err;

  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(file, ec))) {
    fs::remove_all(file, ec);
    if (ec) return MakeError(Sprintf("remove %s: %s", {file, ec.message()}));
  }
  if (::rename(download.c_str(), file.c_str()) != 0) return SystemError("rename", file, errno);
  download_cleanup.path.clear();
  *path = file;
  return std::nullopt;
}

}  // namespace tq::plugin::resources
