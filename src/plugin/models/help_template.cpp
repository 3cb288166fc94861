/*
 * Fills a brace-placeholder layout for one command's help with four headings, and caches the
 * variant whose headings are translated.
 */
#include "plugin/models/help_template.h"

#include "plugin/i18n/i18n.h"

namespace tq::plugin::models {

std::string MakeHelpTemplate(const std::string& name_heading, const std::string& alias_heading,
                             const std::string& usage_heading, const std::string& options_heading) {
  // Each `{{with}}` block holds its own heading, so a command with no short name or no flags shows
  // no empty section.
  return name_heading + "\n\t\t{{.Name}} - {{.Description}}{{with .ShortName}}\n\t\t" +
         alias_heading + "\n\t\t   {{.}}{{end}}\n\n\t\t" + usage_heading +
         "\n\t\t   {{.Usage}}\n\t\t{{with .Flags}}\n\t\t" + options_heading +
         "\n\t\t{{range .}}   {{.}}\n\t\t{{end}}{{end}}\n";
}

const std::string& HelpTemplate() {
  static const std::string help_template =
      MakeHelpTemplate(i18n::T("NAME:"), i18n::T("ALIAS:"), i18n::T("USAGE:"), i18n::T("OPTIONS:"));
  return help_template;
}

}  // namespace tq::plugin::models
