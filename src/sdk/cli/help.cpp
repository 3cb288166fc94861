/*
 * Chains template rendering and column alignment, writing to the stream only once both are done,
 * so a template error leaves no partial help behind.
 */
#include "sdk/cli/help.h"

#include "sdk/cli/command_template.h"
#include "sdk/cli/tab_aligner.h"

namespace tq::sdk::cli {

MaybeError PrintCommandHelp(std::ostream& out, const std::string& help_template,
                            const Command& command) {
  std::string rendered;
  if (auto err = RenderCommandTemplate(help_template, command, &rendered)) return err;
  std::string aligned = AlignTabs(rendered);
  out.write(aligned.data(), static_cast<std::streamsize>(aligned.size()));
  return std::nullopt;
}

}  // namespace tq::sdk::cli
