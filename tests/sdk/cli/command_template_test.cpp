/*
 * Checks the small template language used for command help: fields of a command, "with" blocks and
 * "range" loops. Each test renders a text against a sample command and compares the result, or
 * expects an error and an untouched output.
 */
#include "sdk/cli/command_template.h"

#include <gtest/gtest.h>

namespace tq::sdk::cli {
namespace {

Command Sample() {
  Command c;
  c.name = "cmd";
  c.usage = "cv tq cmd <x>";
  c.description = "Does it";
  c.category = "tq";
  c.flags = {{"f", FlagKind::kSwitch, "Force"}, {"port", FlagKind::kInt, "Port"}};
  return c;
}

std::string Render(const std::string& text, const Command& command) {
  std::string out = "unchanged";
  auto err = RenderCommandTemplate(text, command, &out);
  // The message is read only when the check fails, that is when err holds an error, so a success
  // does not touch an empty value.
  EXPECT_FALSE(err) << err->message;
  return out;
}

TEST(RenderCommandTemplate, InsertsFields) {
  EXPECT_EQ(Render("{{.Name}} - {{.Description}} [{{.Usage}}] {{.Category}}", Sample()),
            "cmd - Does it [cv tq cmd <x>] tq");
  EXPECT_EQ(Render("{{ .Name }}", Sample()), "cmd");
  EXPECT_EQ(Render("no actions at all", Sample()), "no actions at all");
}

TEST(RenderCommandTemplate, WithRendersOnlyNonEmptyValues) {
  Command c = Sample();
  // Inside "with" the dot stands for the tested value, so {{.}} prints the short name.
  const std::string text = "A{{with .ShortName}}<{{.}}>{{end}}B";
  EXPECT_EQ(Render(text, c), "AB");
  c.short_name = std::string("c");  // a plain literal trips a false -Wrestrict in GCC 12
  EXPECT_EQ(Render(text, c), "A<c>B");
}

TEST(RenderCommandTemplate, RangesOverFlagsInsideWith) {
  // The ";" stands after the inner end, so it is printed once for the whole list and not once per
  // flag. With no flags the outer block drops "F:" and ";" as well.
  const std::string text = "[{{with .Flags}}F:{{range .}}({{.}}){{end}};{{end}}]";
  EXPECT_EQ(Render(text, Sample()), "[F:(-f\tForce)(--port value\tPort (default: 0));]");
  Command none = Sample();
  none.flags.clear();
  EXPECT_EQ(Render(text, none), "[]");
}

TEST(RenderCommandTemplate, RejectsWhatItCannotRender) {
  const char* bad[] = {
      "{{.Name}",                         // unclosed action
      "{{with .Flags}}x",                 // missing end
      "x{{end}}",                         // end without a block
      "{{.Unknown}}",                     // no such field
      "{{if .Flags}}x{{end}}",            // unsupported action
      "{{.Flags}}",                       // a list cannot be printed
      "{{range .Name}}x{{end}}",          // ranging over a text
      "{{with .Flags}}{{.Name}}{{end}}",  // fields exist only on the command
  };
  for (const char* text : bad) {
    std::string out = "unchanged";
    // Some texts fail only after a valid start, such as "x{{end}}", so the result may be stored
    // only once the whole template has worked.
    EXPECT_TRUE(RenderCommandTemplate(text, Sample(), &out)) << text;
    EXPECT_EQ(out, "unchanged") << text;
  }
}

}  // namespace
}  // namespace tq::sdk::cli
