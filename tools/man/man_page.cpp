// Build-time tool: writes the manual page tessaro(1) from its template and the command
// table, in English.
//   man_page TEMPLATE OUT VERSION DATE
// The template's line "@COMMANDS@" becomes one section per command, in the order the help
// lists them, each with its usage lines, its description and its flags as the help shows
// them; "@VERSION@" and "@DATE@" are replaced wherever they stand.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/models/cli_commands.h"
#include "sdk/cli/flag_help.h"

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

// One line of text as roff input: backslashes and hyphens escaped (a typed "-" must stay
// the ASCII one when copied from the page), characters beyond ASCII named by their code
// point so no input encoding is assumed, and a leading "." or "'" kept from starting a
// request.
std::string Roff(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      int extra = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
      unsigned code = c & (0x3f >> extra);
      for (int k = 0; k < extra && i + 1 < line.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(line[++i]) & 0x3f);
      }
      char name[16];
      std::snprintf(name, sizeof name, "\\[u%04X]", code);
      out += name;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// "--namespace value, -n value" of a flag's help line, with the names bold and the
// placeholders italic.
std::string FlagNames(const std::string& names) {
  std::string out;
  for (const std::string& part : Split(names, ',')) {
    std::string name = Trim(part);
    bool takes_value = name.size() > 6 && name.compare(name.size() - 6, 6, " value") == 0;
    if (takes_value) name.resize(name.size() - 6);
    if (!out.empty()) out += ", ";
    out += "\\fB" + Roff(name) + "\\fR";
    if (takes_value) out += " \\fIvalue\\fR";
  }
  return out;
}

std::string Commands() {
  std::ostringstream out;
  for (const tq::plugin::commands::CommandRow* row : tq::plugin::models::RowsByName()) {
    const tq::sdk::cli::Command& c = row->command;
    out << ".SS " << Roff(c.name) << "\n";
    bool first = true;
    for (const std::string& line : Split(c.usage, '\n')) {
      if (Trim(line).empty()) continue;
      if (!first) out << ".br\n";
      out << Roff(Trim(line)) << "\n";
      first = false;
    }
    out << ".PP\n" << Roff(c.description) << "\n";
    for (const tq::sdk::cli::Flag& f : c.flags) {
      std::string help = tq::sdk::cli::FlagHelpLine(f);
      size_t tab = help.find('\t');
      out << ".TP\n"
          << FlagNames(help.substr(0, tab)) << "\n"
          << Roff(help.substr(tab + 1)) << "\n";
    }
  }
  return out.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: man_page TEMPLATE OUT VERSION DATE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream page;
  page << in.rdbuf();
  std::string text = page.str();
  if (!in || text.find("\n@COMMANDS@\n") == std::string::npos) {
    std::cerr << "man_page: " << argv[1] << " is not a page template with a line @COMMANDS@\n";
    return 1;
  }
  ReplaceAll(text, "\n@COMMANDS@\n", "\n" + Commands());
  ReplaceAll(text, "@VERSION@", argv[3]);
  ReplaceAll(text, "@DATE@", argv[4]);
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  return out ? 0 : 1;
}
