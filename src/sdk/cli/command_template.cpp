/*
 * Turns a help layout into text in two passes. Parse builds a tree of nodes from the template, and
 * Render then walks it with a current value, the dot, which starts as the command and narrows
 * inside nested bodies. Lookup maps a node's field name to the next dot. Errors come back as
 * return values through each level of recursion, and the caller's string is assigned only after
 * both passes succeed.
 */
#include "sdk/cli/command_template.h"

#include <vector>

#include "sdk/cli/flag_help.h"

namespace tq::sdk::cli {
namespace {

// Only kWith and kRange nodes fill `body`; it holds everything up to their own {{end}}.
struct Node {
  enum class Kind { kText, kField, kWith, kRange };
  Kind kind = Kind::kText;
  std::string text;  // literal text, or the field name ("" for the dot itself)
  std::vector<Node> body;
};

Error TemplateError(const std::string& what) {
  return MakeError("help template: " + what);
}

// Parses "{{.}}" or "{{.Field}}" operands; returns false for anything else.
bool ParseOperand(std::string_view s, std::string* field) {
  // The leading dot is required: ".Name" yields "Name" and "." yields "", while "Name" is refused.
  // A chain such as ".A.B" fails below, since the second dot is not a letter or digit.
  if (s.empty() || s[0] != '.') return false;
  s.remove_prefix(1);
  for (char c : s)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  *field = std::string(s);
  return true;
}

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Parses nodes into `out` up to the end of `text` (top level) or up to the matching
// "{{end}}" (nested); `pos` is left after what was consumed.
MaybeError Parse(std::string_view text, size_t* pos, bool nested, std::vector<Node>* out) {
  while (*pos < text.size()) {
    size_t open = text.find("{{", *pos);
    // This also covers a template with no further "{{": `open` is then npos, so the remaining text
    // becomes one last text node.
    if (open != *pos) {
      size_t end = open == std::string_view::npos ? text.size() : open;
      out->push_back({Node::Kind::kText, std::string(text.substr(*pos, end - *pos)), {}});
      *pos = end;
      continue;
    }
    size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) return TemplateError("unclosed action");
    std::string_view action = TrimSpaces(text.substr(open + 2, close - open - 2));
    *pos = close + 2;
    if (action == "end") {
      if (!nested) return TemplateError("unexpected {{end}}");
      // `pos` already stands after the "}}", so the enclosing call resumes with the text that
      // follows this {{end}}.
      return std::nullopt;
    }
    Node node;
    std::string_view operand = action;
    if (action.starts_with("with ")) {
      node.kind = Node::Kind::kWith;
      operand = TrimSpaces(action.substr(5));
    } else if (action.starts_with("range ")) {
      node.kind = Node::Kind::kRange;
      operand = TrimSpaces(action.substr(6));
    } else {
      node.kind = Node::Kind::kField;
    }
    if (!ParseOperand(operand, &node.text))
      return TemplateError("unsupported action {{" + std::string(action) + "}}");
    if (node.kind != Node::Kind::kField) {
      // The nested call advances the same `pos`, so on success this loop continues past the
      // matching {{end}}, however deep the nesting goes.
      if (auto err = Parse(text, pos, true, &node.body)) return err;
    }
    out->push_back(std::move(node));
  }
  if (nested) return TemplateError("missing {{end}}");
  return std::nullopt;
}

// The value the dot stands for while rendering.
struct Dot {
  // `kind` tells which member below is meaningful. The pointers borrow from the command being
  // rendered, so it must outlive each Dot made from it.
  enum class Kind { kCommand, kText, kFlags, kFlag };
  Kind kind = Kind::kCommand;
  const Command* command = nullptr;
  std::string text;
  const std::vector<Flag>* flags = nullptr;
  const Flag* flag = nullptr;
};

MaybeError Lookup(const Dot& dot, const std::string& field, Dot* value) {
  if (field.empty()) {
    *value = dot;
    return std::nullopt;
  }
  // Fields exist only on the command itself. Within {{with .ShortName}} the dot is text, so
  // {{.Name}} there is an error and only {{.}} works.
  if (dot.kind != Dot::Kind::kCommand)
    return TemplateError("can't evaluate field " + field + " here");
  const Command& c = *dot.command;
  value->kind = Dot::Kind::kText;
  if (field == "Name") {
    value->text = c.name;
  } else if (field == "ShortName") {
    value->text = c.short_name;
  } else if (field == "Usage") {
    value->text = c.usage;
  } else if (field == "Description") {
    value->text = c.description;
  } else if (field == "Category") {
    value->text = c.category;
  } else if (field == "Flags") {
    value->kind = Dot::Kind::kFlags;
    value->flags = &c.flags;
  } else {
    return TemplateError("can't evaluate field " + field);
  }
  return std::nullopt;
}

bool IsEmpty(const Dot& value) {
  switch (value.kind) {
    case Dot::Kind::kText:
      return value.text.empty();
    case Dot::Kind::kFlags:
      return value.flags->empty();
    // A command or a single flag counts as non-empty, so {{with .}} at the top level renders its
    // body.
    default:
      return false;
  }
}

MaybeError Render(const std::vector<Node>& nodes, const Dot& dot, std::string* out) {
  for (const Node& node : nodes) {
    if (node.kind == Node::Kind::kText) {
      *out += node.text;
      continue;
    }
    Dot value;
    if (auto err = Lookup(dot, node.text, &value)) return err;
    switch (node.kind) {
      case Node::Kind::kField:
        if (value.kind == Dot::Kind::kText)
          *out += value.text;
        else if (value.kind == Dot::Kind::kFlag)
          *out += FlagHelpLine(*value.flag);
        else
          return TemplateError("can't print {{." + node.text + "}}");
        break;
      case Node::Kind::kWith:
        // A skipped body is never evaluated, so an unknown field inside it is reported only for
        // commands where the value is non-empty.
        if (!IsEmpty(value))
          if (auto err = Render(node.body, value, out)) return err;
        break;
      case Node::Kind::kRange:
        if (value.kind != Dot::Kind::kFlags)
          return TemplateError("can't range over {{." + node.text + "}}");
        for (const Flag& flag : *value.flags) {
          Dot item;
          item.kind = Dot::Kind::kFlag;
          item.flag = &flag;
          if (auto err = Render(node.body, item, out)) return err;
        }
        break;
      // Text nodes were handled before the lookup; the case is here so that the switch names each
      // kind.
      case Node::Kind::kText:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace

MaybeError RenderCommandTemplate(std::string_view text, const Command& command, std::string* out) {
  std::vector<Node> nodes;
  size_t pos = 0;
  if (auto err = Parse(text, &pos, false, &nodes)) return err;
  Dot dot;
  dot.command = &command;
  // Rendering may fail after part of the text is produced, so it goes to a local string first.
  std::string rendered;
  if (auto err = Render(nodes, dot, &rendered)) return err;
  *out = std::move(rendered);
  return std::nullopt;
}

}  // namespace tq::sdk::cli
