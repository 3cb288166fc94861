#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tq {

/// One value for `Sprintf`: a text, an integer, a floating-point number or a boolean.
class FmtArg {
 public:
  enum class Kind { kText, kInt, kFloat, kBool };

  FmtArg(std::string_view v) : kind_(Kind::kText), text_(v) {}
  FmtArg(const std::string& v) : kind_(Kind::kText), text_(v) {}
  FmtArg(const char* v) : kind_(Kind::kText), text_(v) {}
  FmtArg(int v) : kind_(Kind::kInt), int_(v) {}
  FmtArg(long v) : kind_(Kind::kInt), int_(v) {}
  FmtArg(long long v) : kind_(Kind::kInt), int_(v) {}
  FmtArg(unsigned v) : kind_(Kind::kInt), int_(v) {}
  FmtArg(unsigned long v) : kind_(Kind::kInt), int_(static_cast<std::int64_t>(v)) {}
  FmtArg(unsigned long long v) : kind_(Kind::kInt), int_(static_cast<std::int64_t>(v)) {}
  FmtArg(double v) : kind_(Kind::kFloat), float_(v) {}
  FmtArg(bool v) : kind_(Kind::kBool), bool_(v) {}

  Kind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  std::int64_t integer() const { return int_; }
  double floating() const { return float_; }
  bool boolean() const { return bool_; }

 private:
  Kind kind_;
  std::string text_;
  std::int64_t int_ = 0;
  double float_ = 0;
  bool bool_ = false;
};

/// Fills a printf-style format the way the host's Go-based tools do: verbs %s, %v, %d,
/// %t, %f (with precision, e.g. %.0f), %q, %T (treated as %s: callers pass type names)
/// and %%, with optional "-" flag and width. Mismatches are written as Go writes them:
/// "%!d(MISSING)", "%!d(string=x)", "%!(EXTRA string=x)", "%!(NOVERB)".
std::string Sprintf(std::string_view format, std::initializer_list<FmtArg> args = {});

/// Go's %v of a floating-point number (shortest form, exponent form from 1e+06 on).
std::string FormatFloatV(double value);

}  // namespace tq
