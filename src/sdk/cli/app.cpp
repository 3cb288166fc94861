#include "sdk/cli/app.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "sdk/cli/help.h"
#include "sdk/cli/tab_aligner.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/strings.h"
#include "sdk/terminal/neutralise.h"

namespace tq::sdk::cli {
namespace {

// The names a flag answers to: "namespace, n" gives "namespace" and "n".
std::vector<std::string> FlagNames(const Flag& flag) {
  std::vector<std::string> names;
  size_t start = 0;
  // "<=" admits a start just past a trailing comma, where the part is empty. Empty parts are
  // dropped, so they never become names.
  while (start <= flag.name.size()) {
    size_t comma = flag.name.find(',', start);
    std::string part = flag.name.substr(start, comma == std::string::npos ? comma : comma - start);
    size_t b = part.find_first_not_of(' ');
    size_t e = part.find_last_not_of(' ');
    if (b != std::string::npos) names.push_back(part.substr(b, e - b + 1));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return names;
}

// The first flag in the command's order that has the name wins.
const Flag* FindFlag(const Command& command, const std::string& name) {
  for (const auto& flag : command.flags)
    for (const auto& n : FlagNames(flag))
      if (n == name) return &flag;
  return nullptr;
}

// An integer with optional sign and a base prefix ("0x" hexadecimal, "0" octal).
bool ParseInt(const std::string& s, long long* out) {
  // strtoll would skip leading blanks, so they are refused first.
  if (s.empty() || s.find_first_of(" \t\n") != std::string::npos) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(s.c_str(), &end, 0);
  // errno catches values too large for long long, *end catches trailing text such as "5x", and the
  // int limits make the cast in Context::Int lossless: 2147483648 is refused.
  if (errno != 0 || end == s.c_str() || *end != '\0' || v < INT_MIN || v > INT_MAX) return false;
  *out = v;
  return true;
}

// A lone "-" is an ordinary word. "--" passes this test, so ParseFlags looks for it before asking
// here. "-5" counts as a flag word too.
bool IsFlagWord(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

}  // namespace

// Null both when the command has no such flag and when the user did not give it.
const std::string* Context::Find(const std::string& name) const {
  const Flag* flag = FindFlag(command_, name);
  if (!flag) return nullptr;
  auto it = values_.find(flag->name);
  return it == values_.end() ? nullptr : &it->second;
}

bool Context::Bool(const std::string& name) const {
  const std::string* v = Find(name);
  return v && ParseBool(*v).value_or(false);
}

std::string Context::String(const std::string& name) const {
  const std::string* v = Find(name);
  return v ? *v : std::string();
}

// An unset flag and a given 0 both yield 0; IsSet tells them apart.
int Context::Int(const std::string& name) const {
  const std::string* v = Find(name);
  long long n = 0;
  return v && ParseInt(*v, &n) ? static_cast<int>(n) : 0;
}

// True also for a switch turned off with "=false", because that stores a value.
bool Context::IsSet(const std::string& name) const {
  return Find(name) != nullptr;
}

ParsedLine::Kind ParseFlags(const Command& command, const std::vector<std::string>& args,
                            std::map<std::string, std::string>* values,
                            std::vector<std::string>* positional, std::string* reason) {
  auto usage = [reason](std::string why) {
    *reason = std::move(why);
    return ParsedLine::Kind::kUsage;
  };
  // Flags and positional words may be mixed; each flag's kind says whether it takes the
  // next word, and the positional words keep the order they were typed in.
  positional->clear();
  size_t i = 0;
  while (i < args.size()) {
    const std::string& word = args[i++];
    if (word == "--") break;
    if (!IsFlagWord(word)) {
      positional->push_back(word);
      continue;
    }
    size_t dashes = word[1] == '-' ? 2 : 1;
    std::string name = word.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=')
      return usage(Sprintf("bad flag syntax: %s", {word}));
    std::string value;
    bool has_value = false;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      has_value = true;
    }
    const Flag* flag = FindFlag(command, name);
    if (!flag) {
      if (name == "help" || name == "h") return ParsedLine::Kind::kHelp;
      return usage(Sprintf("flag provided but not defined: -%s", {name}));
    }
    if (flag->kind == FlagKind::kSwitch) {
      std::optional<bool> b = has_value ? ParseBool(value) : true;
      if (!b) return usage(Sprintf("invalid boolean value %q for -%s: parse error", {value, name}));
      (*values)[flag->name] = *b ? "true" : "false";
      continue;
    }
    if (!has_value) {
      if (i >= args.size()) return usage(Sprintf("flag needs an argument: -%s", {name}));
      value = args[i++];
    }
    long long n = 0;
    if (flag->kind == FlagKind::kInt && !ParseInt(value, &n))
      return usage(Sprintf("invalid value %q for flag -%s: parse error", {value, name}));
    (*values)[flag->name] = value;
  }
  positional->insert(positional->end(), args.begin() + i, args.end());
  return ParsedLine::Kind::kRun;
}

void PrintAppHelp(const App& app, std::ostream& out) {
  std::string text = "NAME:\n   " + app.name + "\n\nUSAGE:\n   " + app.name +
                     " command [command options] [arguments...]\n\nCOMMANDS:\n";
  // The tab separates the columns for AlignTabs, which can line them up only once all rows are in
  // the text.
  for (const auto& c : app.commands)
    text += "   " + c.command.name + "\t" + c.command.description + "\n";
  text += "   help, h\tShows a list of commands or help for one command\n";
  out << AlignTabs(text);
  out.flush();
}

ParsedLine ParseLine(const App& app, const std::vector<std::string>& args) {
  using Kind = ParsedLine::Kind;
  ParsedLine line;
  auto find = [&](const std::string& name) -> const AppCommand* {
    for (const auto& c : app.commands)
      if (c.command.name == name) return &c;
    return nullptr;
  };
  auto help_for = [&](const std::string& name) {
    line.command = find(name);
    line.kind = line.command ? Kind::kHelp : Kind::kUnknown;
    if (!line.command) line.name = name;
    return line;
  };

  if (args.size() < 2 || args[1] == "-h" || args[1] == "--help" || args[1] == "-help" ||
      args[1] == "--h")
    return line;
  const std::string& name = args[1];
  if (name == "help" || name == "h") return args.size() < 3 ? line : help_for(args[2]);
  line.command = find(name);
  if (!line.command) return help_for(name);

  line.kind =
      ParseFlags(line.command->command, std::vector<std::string>(args.begin() + 2, args.end()),
                 &line.values, &line.positional, &line.reason);
  return line;
}

Outcome RunLine(const App& app, ParsedLine line, std::ostream& out, std::ostream& err) {
  using Kind = ParsedLine::Kind;
  switch (line.kind) {
    case Kind::kAppHelp:
      PrintAppHelp(app, out);
      return Outcome::kHelp;
    case Kind::kUnknown:
      err << terminal::Neutralise(Sprintf("No help topic for '%v'", {line.name})) << "\n";
      return Outcome::kUnknownCommand;
    case Kind::kUsage:
      // The reason quotes the user's words, which may hold terminal controls.
      out << "Incorrect Usage: " << terminal::Neutralise(line.reason) << "\n\n";
      (void)PrintCommandHelp(out, app.command_help_template, line.command->command);
      out.flush();
      return Outcome::kUsage;
    case Kind::kHelp:
      (void)PrintCommandHelp(out, app.command_help_template, line.command->command);
      out.flush();
      return Outcome::kHelp;
    case Kind::kRun:
      break;
  }
  Context context(line.command->command, std::move(line.values), std::move(line.positional));
  if (line.command->action) line.command->action(context);
  out.flush();
  return Outcome::kDone;
}

Outcome RunApp(const App& app, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
  return RunLine(app, ParseLine(app, args), out, err);
}

}  // namespace tq::sdk::cli
