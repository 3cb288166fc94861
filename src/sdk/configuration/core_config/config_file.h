#pragma once

#include <atomic>
#include <functional>
#include <shared_mutex>
#include <string>

#include "sdk/configuration/disk_persistor.h"
#include "sdk/error.h"

namespace tq::sdk::configuration::core_config {

/// One host configuration file with its record: loaded once on first use under a
/// reader/writer lock, rewritten whole on every change.
class ConfigFile {
 public:
  virtual ~ConfigFile() = default;

  /// The file's path.
  const std::string& path() const { return persistor_.path(); }

  /// The one-time load: reads the file, or creates a missing one with the defaults. The
  /// error of a file that cannot be read or created, on this and every later call; the
  /// record then keeps its defaults.
  MaybeError Load() const;

  /// Sets the members of `changes` in the file as it is on disk now, keeping every other
  /// member, known or not, as it stands there, and replaces the file in one step; the
  /// record is then what was written. Another program's change since the first load is
  /// kept. A file that could not be loaded, or cannot be read now, is left alone.
  MaybeError Patch(const Json& changes);

 protected:
  explicit ConfigFile(std::string path);

  /// Runs `read` under the shared lock after the one-time load.
  void Read(const std::function<void()>& read) const;

  /// The record as the file's JSON, prepared for saving.
  virtual Json EncodeForSave() = 0;
  /// Replaces the record with the decoded file; on error the record is unchanged.
  virtual MaybeError Decode(const Json& data) = 0;
  /// Fills the record's defaults for a file that does not exist yet.
  virtual void PrepareNewFile() = 0;

 private:
  MaybeError ReadFile();
  void LoadLocked() const;

  DiskPersistor persistor_;
  mutable std::shared_mutex mu_;
  mutable std::atomic<bool> loaded_{false};
  // Why the file could not be loaded; a file that exists but could not be read is never
  // overwritten.
  mutable MaybeError load_error_;
};

}  // namespace tq::sdk::configuration::core_config
