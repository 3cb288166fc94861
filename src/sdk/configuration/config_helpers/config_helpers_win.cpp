/*
 * Asks the Windows shell for the user's profile folder and returns it as narrow text.
 */
#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include "sdk/configuration/config_helpers/config_helpers.h"
#include "sdk/wide_text.h"

namespace tq::sdk::configuration::config_helpers {

std::string AccountHomeDir() {
  wchar_t* profile = nullptr;
  std::string home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &profile)))
    home = Narrow(profile);
  // The buffer must be freed even when the call failed; a null pointer is accepted.
  CoTaskMemFree(profile);
  return home;
}

}  // namespace tq::sdk::configuration::config_helpers
