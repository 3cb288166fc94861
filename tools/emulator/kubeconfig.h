// A cluster's kubectl configuration as the service hands it out: certificates of the
// cluster's authority and administrator, the YAML file, and the zip archive that holds
// both in one "kubeConfig..." directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/cluster.h"

namespace tq::emulator {

/// Gives a cluster without certificates a new authority and an administrator certificate
/// signed by it (PEM texts in `CACert`, `AdminCert`, `AdminKey`).
bool EnsureClusterCertificates(model::Cluster* cluster, std::string* error);

/// One file of a kubectl configuration.
struct KubeConfigFile {
  std::string name;  ///< file name inside the configuration directory
  std::string content;
  uint32_t mode = 0644;  ///< permission bits recorded in the archive
};

/// The kubectl configuration file of a cluster. `id_token` authenticates the user of the
/// normal form; the admin form uses the administrator certificate. The server is trusted
/// through `server_ca` (PEM), or the cluster's own authority when that is empty. With
/// `inline_data` the certificates are written into the file, otherwise it names the files
/// beside it.
std::string KubeConfigYAML(const model::Cluster& cluster, bool admin, bool inline_data,
                           const std::string& id_token, const std::string& server_ca);

/// The files of the archive form: the YAML file first, then the certificates.
std::vector<KubeConfigFile> KubeConfigFiles(const model::Cluster& cluster, bool admin,
                                            const std::string& id_token,
                                            const std::string& server_ca);

/// The name of the archive's directory for a cluster, e.g. "kubeConfig-mycluster".
std::string KubeConfigDirectory(const model::Cluster& cluster, bool admin);

/// A zip archive with the directory `directory` holding `files`.
bool BuildZip(const std::string& directory, const std::vector<KubeConfigFile>& files,
              std::string* zip, std::string* error);

}  // namespace tq::emulator
