#pragma once

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>

#include "sdk/configuration/disk_persistor.h"
#include "sdk/error.h"

namespace tq::sdk::configuration::core_config {

/// Receives the load and save errors of the host configuration. It may throw to stop the
/// run; the configuration stays usable after it returns.
using ErrorHandler = std::function<void(const Error&)>;

/// One host configuration file with its record: loaded once on first use under a
/// reader/writer lock, rewritten whole on every change.
class ConfigFile {
 public:
  virtual ~ConfigFile() = default;

  /// The file's path.
  const std::string& path() const { return persistor_.path(); }

  /// Sets the members of `changes` in the file as it is on disk now, keeping every other
  /// member, known or not, as it stands there, and replaces the file in one step; the
  /// record is then what was written. Another program's change since the first load is
  /// kept. A file that cannot be read now is reported and left alone.
  void Patch(const Json& changes);

 protected:
  ConfigFile(std::string path, ErrorHandler handler);

  /// Runs `read` under the shared lock after the one-time load.
  void Read(const std::function<void()>& read) const;

  /// Runs `change` under the exclusive lock after the one-time load, then saves the file.
  void Write(const std::function<void()>& change);

  /// The record as the file's JSON, prepared for saving.
  virtual Json EncodeForSave() = 0;
  /// Replaces the record with the decoded file; on error the record is unchanged.
  virtual MaybeError Decode(const Json& data) = 0;
  /// Fills the record's defaults for a file that does not exist yet.
  virtual void PrepareNewFile() = 0;

 private:
  void Load();
  void LoadLocked();
  void Save();
  void Report(const Error& err) const;

  DiskPersistor persistor_;
  ErrorHandler handler_;
  mutable std::shared_mutex mu_;
  std::atomic<bool> loaded_{false};
  // A file that exists but could not be read is never overwritten.
  bool unreadable_ = false;
};

}  // namespace tq::sdk::configuration::core_config
