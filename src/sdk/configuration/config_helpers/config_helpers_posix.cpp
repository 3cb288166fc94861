/*
 * Looks up the home directory by real user ID, so a set-user-ID run still gets the invoking
 * user's.
 */
#include <pwd.h>
#include <unistd.h>

#include "sdk/configuration/config_helpers/config_helpers.h"

namespace tq::sdk::configuration::config_helpers {

std::string AccountHomeDir() {
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr)
    return pw->pw_dir;
  return "";
}

}  // namespace tq::sdk::configuration::config_helpers
