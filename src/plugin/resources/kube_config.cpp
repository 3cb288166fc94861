#include "plugin/resources/kube_config.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "plugin/resources/config.h"
#include "plugin/resources/kube_config_fs.h"
#include "plugin/resources/zip_library.h"
#include "sdk/configuration/file_lock.h"
#include "sdk/configuration/file_util.h"
#include "sdk/descriptor.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/terminal/neutralise.h"
#include "sdk/trace/trace.h"

namespace tq::plugin::resources {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateDir = 0700;
constexpr mode_t kPrivateFile = 0600;
// The file type in an entry's Unix mode: the archive's, whatever system unpacks it.
constexpr mode_t kUnixFileType = 0170000;
constexpr mode_t kUnixSymlink = 0120000;

// Names of the temporaries of a run, which the next runs sweep away when an interrupted one
// left them: the archive and the unpacking directory in the base directory, and the YAML
// download in a cluster directory.
constexpr char kArchivePrefix[] = "kubeConfig-";
constexpr char kArchiveSuffix[] = ".zip";
constexpr char kUnpackPrefix[] = ".kubeConfig-unpack-";
constexpr char kYAMLDownloadPrefix[] = ".kube-config-";
// The length of the random part that CreateUniqueFile and CreateUniqueDirectory fill in; the
// leftover tests count on it and must change with it.
constexpr size_t kRandomPart = 6;

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool IsYAMLLeftover(const std::string& name, bool directory);

bool IsBaseLeftover(const std::string& name, bool directory) {
  if (IsYAMLLeftover(name, directory)) return true;
  if (directory) {
    return StartsWith(name, kUnpackPrefix) && name.size() == sizeof kUnpackPrefix - 1 + kRandomPart;
  }
  // Older versions named the archive with a number; those are swept as well.
  const std::string suffix = kArchiveSuffix;
  return StartsWith(name, kArchivePrefix) && name.size() > suffix.size() &&
         name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool IsYAMLLeftover(const std::string& name, bool directory) {
  return !directory && StartsWith(name, kYAMLDownloadPrefix) &&
         name.size() == sizeof kYAMLDownloadPrefix - 1 + kRandomPart;
}

Error SystemError(const char* op, const std::string& path, int err) {
  return MakeError(
      Sprintf("%s %s: %s", {op, sdk::configuration::ShownPath(path), std::strerror(err)}));
}

// Creates `path` and its missing parents, each with `mode`; existing ones are left as
// they are.
MaybeError MakeDirs(const std::string& path, mode_t mode) {
  std::string failed;
  if (path.empty()) return std::nullopt;
  int e = sdk::configuration::CreateDirectories(path, mode, &failed);
  if (e == 0) return std::nullopt;
  return SystemError("mkdir", failed, e);
}

void RemoveAll(const std::string& path) {
  std::error_code ec;
  fs::remove_all(sdk::configuration::Utf8Path(path), ec);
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
      (void)sdk::RemoveFile(path);  // a leftover is removed by a later run
    }
  }
};

MaybeError WriteAll(int fd, const char* data, size_t size, const std::string& path) {
  if (int e = sdk::WriteAll(fd, data, size)) return SystemError("write", path, e);
  return std::nullopt;
}

// Creates or truncates `destination` and writes `body` into it; a partial file is removed.
// A link planted at the destination must not redirect the credentials: it is refused.
MaybeError WriteFile(const std::string& destination, std::string_view body, mode_t mode) {
  int fd = OpenPrivateFile(destination, mode);
  if (fd < 0) return SystemError("open", destination, errno);
  MaybeError err = WriteAll(fd, body.data(), body.size(), destination);
  if (int e = sdk::CloseDescriptor(fd); e != 0 && !err) err = SystemError("close", destination, e);
  if (err) (void)sdk::RemoveFile(destination);  // the error says what went wrong
  return err;
}

std::vector<std::string> SortedEntries(const std::string& dir, MaybeError* err) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(sdk::configuration::Utf8Path(dir), ec), end; !ec && it != end;
       it.increment(ec)) {
    names.push_back(sdk::configuration::Utf8String(it->path().filename()));
  }
  if (ec)
    *err = MakeError(Sprintf("open %s: %s", {sdk::configuration::ShownPath(dir), ec.message()}));
  std::sort(names.begin(), names.end());
  return names;
}

// The first directory of `dir` whose name begins with "kubeConfig".
MaybeError kubeConfigDir(const std::string& dir, std::string* out) {
  MaybeError err;
  for (const std::string& name : SortedEntries(dir, &err)) {
    std::error_code ec;
    if (name.rfind("kubeConfig", 0) == 0 &&
        fs::is_directory(sdk::configuration::Utf8Path(dir + "/" + name), ec)) {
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
  // The parts are resolved on a stack: "a\b/../c.yml" becomes "a/c.yml", while "a/../../x" would
  // pop an empty stack and is refused. A name such as "./" succeeds with an empty path, which the
  // caller has to handle.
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
    // Tested only in first position, where "C:" would name a drive; after "a/.." the stack is
    // empty again, so "a/../C:/x" is refused as well.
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
  // Such a name would reach the terminal and the KUBECONFIG line.
  if (HasControlCharacters(name)) {
    return MakeError(
        Sprintf("Refusing archive entry %q: its name holds control characters", {name}));
  }

  zip_uint8_t opsys = ZIP_OPSYS_DEFAULT;
  zip_uint32_t attributes = 0;
  zip.file_get_external_attributes(archive, index, 0, &opsys, &attributes);
  mode_t mode = opsys == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
  if ((mode & kUnixFileType) == kUnixSymlink) {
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
  if (is_dir) return MakeDirs(target, kPrivateDir);

  if ((st.valid & ZIP_STAT_SIZE) && st.size > max_bytes - std::min(*total, max_bytes)) {
    return MakeError(Sprintf("The configuration archive unpacks to more than %d bytes",
                             {static_cast<int64_t>(max_bytes)}));
  }
  // The owner's bits of the archive are kept; group and others get nothing.
  mode_t file_mode = mode & 0700;
  if (file_mode == 0) file_mode = kPrivateFile;
  if (MaybeError err = MakeDirs(
          sdk::configuration::Utf8String(sdk::configuration::Utf8Path(target).parent_path()),
          kPrivateDir))
    return err;

  zip_file_t* entry = zip.fopen_index(archive, index, 0);
  if (entry == nullptr) return MakeError(ZipError(zip, archive));
  int fd = OpenPrivateFile(target, file_mode);
  if (fd < 0) {
    int e = errno;
    zip.fclose(entry);
    return SystemError("open", target, e);
  }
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
  if (int e = sdk::CloseDescriptor(fd); e != 0 && !err) err = SystemError("close", target, e);
  zip.fclose(entry);
  return err;
}

// cluster must have passed CheckClusterDirectoryName, as it goes into the path unchanged.
std::string TargetDirectory(const std::string& base, const std::string& cluster, bool admin) {
  return base + "/" + cluster + (admin ? "-admin" : "");
}

std::string YAMLName(const std::string& cluster) {
  return "kube-config-" + cluster + ".yml";
}

// Held while a cluster directory is replaced or a file put into it, so that the archive
// form, which replaces the directory, keeps a YAML file stored at the same time. It lies
// beside the base directory, as the settings' lock beside the settings.
MaybeError LockClusters(const std::string& base, sdk::configuration::FileLock* lock) {
  return lock->Lock(base + ".lock");
}

}  // namespace

bool HasControlCharacters(std::string_view text) {
  for (unsigned char ch : text) {
    if (ch < 0x20 || ch == 0x7F) return true;
  }
  return sdk::terminal::MayNeedNeutralising(text) && sdk::terminal::Neutralise(text) != text;
}

MaybeError CheckClusterDirectoryName(const std::string& cluster) {
  size_t first = cluster.find_first_not_of(" \t\n\v\f\r");
  bool blank = first == std::string::npos;
  // The explicit length 3 keeps the NUL in the search set. The unpacking prefix is refused because
  // a cluster directory with such a name could be taken for a leftover and swept.
  if (blank || cluster == "." || cluster == ".." ||
      cluster.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
      HasControlCharacters(cluster) || StartsWith(cluster, kUnpackPrefix)) {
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
  Result result;
  result.download = [&destination](std::string_view body) {
    return WriteFile(destination, body, kPrivateFile);
  };
  return endpoint.makeRequest("GET", path, nullptr, result);
}

MaybeError Unzip(const std::string& archive, const std::string& destination, uint64_t max_bytes) {
  std::string load_error;
  const ZipLibrary* library = LoadZip(&load_error);
  if (library == nullptr) return MakeError(load_error);
  const ZipLibrary& zip = *library;
  int code = 0;
  zip_t* za = zip.open(archive.c_str(), ZIP_RDONLY, &code);
  if (za == nullptr) {
    // zip.open gives only a number on failure, so a temporary error object turns it into text; the
    // message has to be formatted before error_fini releases that object.
    zip_error_t error;
    zip.error_init_with_code(&error, code);
    Error err = MakeError(Sprintf("zip: %s", {zip.error_strerror(&error)}));
    zip.error_fini(&error);
    return err;
  }
  MaybeError err = MakeDirs(destination, kPrivateDir);
  uint64_t total = 0;
  zip_int64_t count = zip.get_num_entries(za, 0);
  for (zip_int64_t i = 0; !err && i < count; ++i) {
    err =
        extractAndWriteFile(zip, za, static_cast<zip_uint64_t>(i), destination, max_bytes, &total);
  }
  // discard closes the archive without writing anything back; it was only read.
  zip.discard(za);
  return err;
}

Expected<std::string> StoreKubeConfig(OstrelEndpoint& endpoint, const std::string& cluster,
                                      const std::string& base, bool admin) {
  if (MaybeError err = CheckClusterDirectoryName(cluster)) return *err;
  // Nothing is downloaded or stored when the archive could not be unpacked.
  std::string load_error;
  if (LoadZip(&load_error) == nullptr) return MakeError(load_error);
  if (MaybeError err = MakeDirs(base, kPrivateDir)) return *err;
  RemoveStaleLeftovers(base, IsBaseLeftover);

  std::string resource = "/clusters/" + PathSegment(cluster) + "/config" + (admin ? "/admin" : "");
  std::string archive;
  if (MaybeError err = CreateUniqueFile(base, kArchivePrefix, kArchiveSuffix, &archive)) {
    return *err;
  }
  RemoveOnExit archive_cleanup{archive, false};
  if (MaybeError err = DownloadBinary(endpoint, resource, archive)) return *err;

  // Unpacked apart from the stored configurations, so only this archive's directory is
  // found and a bad archive leaves the previous configuration untouched.
  std::string staging;
  if (MaybeError err = CreateUniqueDirectory(base, kUnpackPrefix, &staging)) return *err;
  RemoveOnExit staging_cleanup{staging, true};
  if (MaybeError err = Unzip(archive, staging)) return *err;

  std::string unpacked;
  if (MaybeError err = kubeConfigDir(staging, &unpacked)) return *err;
  MaybeError list_err;
  std::string config_name;
  for (const std::string& name : SortedEntries(unpacked, &list_err)) {
    std::error_code ec;
    if (name.find(".yml") != std::string::npos &&
        !fs::is_directory(
            fs::symlink_status(sdk::configuration::Utf8Path(unpacked + "/" + name), ec))) {
      config_name = name;
      break;
    }
  }
  if (list_err) return *list_err;
  if (config_name.empty()) return MakeError("Unable to locate kube config in zip archive");

  sdk::configuration::FileLock lock;
  if (MaybeError err = LockClusters(base, &lock)) return *err;
  // The previous configuration ends up inside the unpacking directory, removed with it; the
  // YAML form's file stored there comes along, unless the archive has one of that name.
  std::string target = TargetDirectory(base, cluster, admin);
  const std::string yaml = YAMLName(cluster);
  if (!PathExists(unpacked + "/" + yaml)) {
    std::error_code ec;
    const fs::path from = sdk::configuration::Utf8Path(target + "/" + yaml);
    const fs::path to = sdk::configuration::Utf8Path(unpacked + "/" + yaml);
    if (fs::is_regular_file(fs::symlink_status(from, ec))) {
      fs::create_hard_link(from, to, ec);
      if (ec) fs::copy_file(from, to, ec);
    }
  }
  std::string previous;
  if (MaybeError err = ReplaceDirectory(unpacked, target, staging + "/previous", &previous)) {
    return *err;
  }
  return target + "/" + config_name;
}

Expected<std::string> StoreKubeConfigYAML(OstrelEndpoint& endpoint, const std::string& cluster,
                                          const std::string& base, bool admin) {
  if (MaybeError err = CheckClusterDirectoryName(cluster)) return *err;
  std::string resource =
      "/clusters/" + PathSegment(cluster) + "/config" + (admin ? "/admin" : "") + "?format=yaml";
  std::string dir = TargetDirectory(base, cluster, admin);
  if (MaybeError err = MakeDirs(base, kPrivateDir)) return *err;
  RemoveStaleLeftovers(base, IsBaseLeftover);
  if (PathExists(dir)) RemoveStaleLeftovers(dir, IsYAMLLeftover);
  std::string file = dir + "/" + YAMLName(cluster);

  // Downloaded beside the cluster directories, which the archive form may replace
  // meanwhile; the cluster's own directory is made only for a download that worked.
  std::string download;
  if (MaybeError err = CreateUniqueFile(base, kYAMLDownloadPrefix, "", &download)) return *err;
  RemoveOnExit download_cleanup{download, false};
  if (MaybeError err = DownloadBinary(endpoint, resource, download)) return *err;

  sdk::configuration::FileLock lock;
  if (MaybeError err = LockClusters(base, &lock)) return *err;
  if (MaybeError err = MakeDirs(dir, kPrivateDir)) return *err;
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(sdk::configuration::Utf8Path(file), ec))) {
    fs::remove_all(sdk::configuration::Utf8Path(file), ec);
    if (ec)
      return MakeError(
          Sprintf("remove %s: %s", {sdk::configuration::ShownPath(file), ec.message()}));
  }
  if (int e = RenameOver(download, file)) return SystemError("rename", file, e);
  download_cleanup.path.clear();
  return file;
}

}  // namespace tq::plugin::resources
