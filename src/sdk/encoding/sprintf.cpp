/*
 * Fills a format string from left to right, taking the arguments in order. For each "%", Sprintf
 * reads flags, width, precision and verb, turns one argument into text and hands it to Pad. A
 * wrong or missing argument does not stop the work: it leaves a "%!" note in the output, and
 * arguments left over are listed at the end. FormatFloatV supplies the text of floating-point
 * numbers for %v and for those notes.
 */
#include "sdk/encoding/sprintf.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sdk/encoding/json.h"

namespace tq {
namespace {

const char* TypeName(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::kText:
      return "string";
    case FmtArg::Kind::kInt:
      return "int";
    case FmtArg::Kind::kFloat:
      return "float64";
    case FmtArg::Kind::kBool:
      return "bool";
  }
  return "?";
}

std::string PlainValue(const FmtArg& a) {
  switch (a.kind()) {
    case FmtArg::Kind::kText:
      return a.text();
    case FmtArg::Kind::kInt:
      return std::to_string(a.integer());
    case FmtArg::Kind::kFloat:
      return FormatFloatV(a.floating());
    case FmtArg::Kind::kBool:
      return a.boolean() ? "true" : "false";
  }
  return "";
}

std::string BadVerb(char verb, const FmtArg& a) {
  return std::string("%!") + verb + "(" + TypeName(a) + "=" + PlainValue(a) + ")";
}

std::string Quote(const std::string& s) {
  std::string out;
  AppendJSONString(out, s);
  return out;
}

// Width counts bytes, so a two-byte UTF-8 character uses up two columns. Left alignment ignores a
// zero fill. Otherwise zeros go behind a minus sign: "-5" at width 4 gives "-005".
void Pad(std::string& out, const std::string& s, int width, bool left, char fill) {
  int n = static_cast<int>(s.size());
  if (width <= n) {
    out += s;
    return;
  }
  if (left) {
    out += s;
    out.append(width - n, ' ');
  } else if (fill == '0' && !s.empty() && s[0] == '-') {
    out += '-';
    out.append(width - n, '0');
    out.append(s, 1);
  } else {
    out.append(width - n, fill);
    out += s;
  }
}

}  // namespace

std::string FormatFloatV(double v) {
  // Shortest digits; exponent form when the exponent is below -4 or from 6 on.
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  size_t e = sci.find('e');
  // The exponent of the shortest scientific text picks the form: 1234.5 gives 1.2345e+03, so 3,
  // and is written 1234.5, while 1e6 stays 1e+06.
  int exp = std::stoi(sci.substr(e + 1));
  if (exp < -4 || exp >= 6) {
    // Go writes at least two exponent digits, as to_chars does.
    return sci;
  }
  res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string Sprintf(std::string_view format, std::initializer_list<FmtArg> args) {
  std::vector<const FmtArg*> values;
  for (const auto& a : args) values.push_back(&a);
  size_t next = 0;
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    ++i;
    bool left = false;
    char fill = ' ';
    // Flags may come in any order and repeat; "+", space and "#" are read but have no effect.
    // Leading zeros are taken here, so the width starts at the first other digit.
    for (; i < format.size(); ++i) {
      if (format[i] == '-')
        left = true;
      else if (format[i] == '0')
        fill = '0';
      else if (format[i] == '+' || format[i] == ' ' || format[i] == '#')
        continue;
      else
        break;
    }
    int width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9')
      width = width * 10 + (format[i++] - '0');
    // -1 means no precision was given, which differs from "%.f", where it is 0.
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9')
        precision = precision * 10 + (format[i++] - '0');
    }
    // A format that ends inside a directive ends the loop, so "50%" gives "50%!(NOVERB)".
    if (i >= format.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = format[i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (next >= values.size()) {
      out += std::string("%!") + verb + "(MISSING)";
      continue;
    }
    // The argument is used up even when the verb does not fit it, so later verbs keep their own
    // arguments.
    const FmtArg& a = *values[next++];
    std::string s;
    switch (verb) {
      case 'v':
      case 'T':
        s = verb == 'T' && a.kind() != FmtArg::Kind::kText ? TypeName(a) : PlainValue(a);
        break;
      case 's':
        s = a.kind() == FmtArg::Kind::kText ? a.text() : BadVerb(verb, a);
        if (a.kind() == FmtArg::Kind::kText && precision >= 0 &&
            static_cast<size_t>(precision) < s.size())
          s.resize(precision);
        break;
      case 'q':
        s = a.kind() == FmtArg::Kind::kText ? Quote(a.text()) : BadVerb(verb, a);
        break;
      case 'd':
        s = a.kind() == FmtArg::Kind::kInt ? std::to_string(a.integer()) : BadVerb(verb, a);
        break;
      case 't':
        s = a.kind() == FmtArg::Kind::kBool ? (a.boolean() ? "true" : "false") : BadVerb(verb, a);
        break;
      case 'f':
      case 'F':
        if (a.kind() == FmtArg::Kind::kFloat || a.kind() == FmtArg::Kind::kInt) {
          double d =
              a.kind() == FmtArg::Kind::kFloat ? a.floating() : static_cast<double>(a.integer());
          char buf[512];
          // snprintf stops at the end of `buf`, after 511 characters at most; without a precision
          // six decimals are written.
          std::snprintf(buf, sizeof buf, "%.*f", precision < 0 ? 6 : precision, d);
          s = buf;
        } else {
          s = BadVerb(verb, a);
        }
        break;
      default:
        s = BadVerb(verb, a);
    }
    Pad(out, s, width, left, fill);
  }
  // For the format "a" with the arguments 1 and "b" the result is "a%!(EXTRA int=1, string=b)".
  if (next < values.size()) {
    out += "%!(EXTRA ";
    for (size_t k = next; k < values.size(); ++k) {
      if (k > next) out += ", ";
      out += std::string(TypeName(*values[k])) + "=" + PlainValue(*values[k]);
    }
    out += ")";
  }
  return out;
}

}  // namespace tq
