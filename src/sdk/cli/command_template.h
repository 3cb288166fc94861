#pragma once

#include <string>
#include <string_view>

#include "sdk/cli/command.h"
#include "sdk/error.h"

namespace tq::sdk::cli {

/// Renders a help template over one command record.
///
/// The template language is the small part of the usual "{{...}}" template syntax that
/// help layouts need:
/// - `{{.Name}}`, `{{.ShortName}}`, `{{.Usage}}`, `{{.Description}}`, `{{.Category}}`
///   insert the command's field;
/// - `{{with .ShortName}}...{{end}}` renders its body only when the short name is not
///   empty, with `{{.}}` standing for it;
/// - `{{with .Flags}}...{{end}}` renders its body only when the command has flags;
///   inside it `{{range .}}...{{end}}` repeats its body once per flag, `{{.}}` inserting
///   the flag's help line (`FlagHelpLine`).
/// Anything else between "{{" and "}}", an unclosed action or an unmatched `{{end}}` is
/// an error, and nothing is written to `out` then.
MaybeError RenderCommandTemplate(std::string_view text, const Command& command, std::string* out);

}  // namespace tq::sdk::cli
