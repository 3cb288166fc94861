/*
 * Converts between a prompt's text and the variable behind a Destination's untyped pointer,
 * choosing the type by its kind tag. CheckDestination belongs first, since it explains a null or
 * unsupported pointer; for those, CurrentValueText just returns an empty text and StoreAnswer
 * kInvalid. Plain kinds are read and written in place. For a std::any slot, Unwrap copies the held
 * value into a SlotCopy and points an inner Destination at it; the same function then runs on
 * that, and StoreAnswer puts the result back through Wrap.
 */
#include "sdk/terminal/destination.h"

#include <cxxabi.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "sdk/encoding/sprintf.h"

namespace tq::sdk::terminal {
namespace {

using Kind = Destination::Kind;

// Accepts digits alone, so a sign, a space or an empty text fails. `out` is written only on
// success.
bool ParseUnsigned(const std::string& text, unsigned long long* out) {
  if (text.empty()) return false;
  unsigned long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    unsigned d = c - '0';
    // Tested before multiplying, because unsigned arithmetic wraps silently. With 64 bits,
    // 1844674407370955161 can still take the digit 5, which gives the maximum, but not 6.
    if (v > (std::numeric_limits<unsigned long long>::max() - d) / 10) return false;
    v = v * 10 + d;
  }
  *out = v;
  return true;
}

bool ParseDouble(const std::string& text, double* out) {
  // strtod would skip leading white space, so it is refused here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  // strtod stops at the first character it can't use: "1.5x" leaves `end` at the x and is refused.
  if (end != text.c_str() + text.size()) return false;
  // Underflow to a tiny number is fine; overflow is not a usable number.
  if (errno == ERANGE && std::isinf(v)) return false;
  *out = v;
  return true;
}

// Go's %v of a float32: its shortest decimal digits, laid out like a float64's.
std::string FormatFloat32(float v) {
  if (!std::isfinite(v)) return FormatFloatV(v);
  char buf[64];
  // The float overload yields only the digits a float needs: 0.1f gives "0.1", while widening it
  // straight to double would show 0.10000000149011612.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return FormatFloatV(std::strtod(std::string(buf, res.ptr).c_str(), nullptr));
}

// Parses at full width and narrows only after the range check, so "300" for a signed char gives
// kOutOfRange, not a wrapped 44. Digits that do not fit 64 bits already fail in the parser and
// give kNotNumber.
template <class T>
BadAnswer StoreSigned(void* p, const std::string& answer) {
  long long v = 0;
  if (!ParseSigned(answer, &v)) return BadAnswer::kNotNumber;
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
    return BadAnswer::kOutOfRange;
  *static_cast<T*>(p) = static_cast<T>(v);
  return BadAnswer::kNone;
}

// Takes no sign at all: "-1" and "+1" both give kNotNumber.
template <class T>
BadAnswer StoreUnsigned(void* p, const std::string& answer) {
  unsigned long long v = 0;
  if (!ParseUnsigned(answer, &v)) return BadAnswer::kNotNumber;
  if (v > std::numeric_limits<T>::max()) return BadAnswer::kOutOfRange;
  *static_cast<T*>(p) = static_cast<T>(v);
  return BadAnswer::kNone;
}

// Points `inner` at a local copy of the value a dynamic slot holds; false when the slot
// holds nothing usable.
struct SlotCopy {
  // `inner` points into one of these fields, so the SlotCopy must outlive every use of `inner`.
  bool b = false;
  signed char sc = 0;
  short s = 0;
  int i = 0;
  long l = 0;
  long long ll = 0;
  unsigned char uc = 0;
  unsigned short us = 0;
  unsigned u = 0;
  unsigned long ul = 0;
  unsigned long long ull = 0;
  float f = 0;
  double d = 0;
  std::string text;
};

// Matches the held type exactly, without conversions, so a slot holding a const char* or a plain
// char is refused. Each assignment yields the field itself, and the type of its address picks the
// Destination constructor that sets the kind.
bool Unwrap(const std::any& slot, SlotCopy* copy, Destination* inner) {
  const std::type_info& t = slot.type();
  if (t == typeid(bool))
    *inner = &(copy->b = std::any_cast<bool>(slot));
  else if (t == typeid(signed char))
    *inner = &(copy->sc = std::any_cast<signed char>(slot));
  else if (t == typeid(short))
    *inner = &(copy->s = std::any_cast<short>(slot));
  else if (t == typeid(int))
    *inner = &(copy->i = std::any_cast<int>(slot));
  else if (t == typeid(long))
    *inner = &(copy->l = std::any_cast<long>(slot));
  else if (t == typeid(long long))
    *inner = &(copy->ll = std::any_cast<long long>(slot));
  else if (t == typeid(unsigned char))
    *inner = &(copy->uc = std::any_cast<unsigned char>(slot));
  else if (t == typeid(unsigned short))
    *inner = &(copy->us = std::any_cast<unsigned short>(slot));
  else if (t == typeid(unsigned))
    *inner = &(copy->u = std::any_cast<unsigned>(slot));
  else if (t == typeid(unsigned long))
    *inner = &(copy->ul = std::any_cast<unsigned long>(slot));
  else if (t == typeid(unsigned long long))
    *inner = &(copy->ull = std::any_cast<unsigned long long>(slot));
  else if (t == typeid(float))
    *inner = &(copy->f = std::any_cast<float>(slot));
  else if (t == typeid(double))
    *inner = &(copy->d = std::any_cast<double>(slot));
  else if (t == typeid(std::string))
    *inner = &(copy->text = std::any_cast<std::string>(slot));
  else
    return false;
  return true;
}

// The reverse of Unwrap: each supported kind returns its exact type, so the slot keeps its type
// and the next Unwrap takes the same branch.
std::any Wrap(const Destination& inner) {
  void* p = inner.ptr;
  switch (inner.kind) {
    case Kind::kBool:
      return *static_cast<bool*>(p);
    case Kind::kSignedChar:
      return *static_cast<signed char*>(p);
    case Kind::kShort:
      return *static_cast<short*>(p);
    case Kind::kInt:
      return *static_cast<int*>(p);
    case Kind::kLong:
      return *static_cast<long*>(p);
    case Kind::kLongLong:
      return *static_cast<long long*>(p);
    case Kind::kUnsignedChar:
      return *static_cast<unsigned char*>(p);
    case Kind::kUnsignedShort:
      return *static_cast<unsigned short*>(p);
    case Kind::kUnsigned:
      return *static_cast<unsigned*>(p);
    case Kind::kUnsignedLong:
      return *static_cast<unsigned long*>(p);
    case Kind::kUnsignedLongLong:
      return *static_cast<unsigned long long*>(p);
    case Kind::kFloat:
      return *static_cast<float*>(p);
    case Kind::kDouble:
      return *static_cast<double*>(p);
    case Kind::kText:
      return *static_cast<std::string*>(p);
    default:
      return {};
  }
}

}  // namespace

std::string TypeName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates with malloc, hence free as the deleter. If demangling fails, the raw
  // name is returned.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? name.get() : type.name();
}

// Reads the digits as an unsigned magnitude and applies the sign afterwards, since the lowest
// value's magnitude is one above the highest value. A lone "-" leaves no digits and fails.
bool ParseSigned(const std::string& text, long long* out) {
  bool negative = !text.empty() && text[0] == '-';
  size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
  unsigned long long magnitude = 0;
  if (!ParseUnsigned(text.substr(start), &magnitude)) return false;
  constexpr unsigned long long kMax = std::numeric_limits<long long>::max();
  if (negative) {
    // A magnitude of kMax + 1 can't be held as a positive long long and then negated, so it maps
    // to the minimum directly.
    if (magnitude > kMax + 1) return false;
    *out = magnitude == kMax + 1 ? std::numeric_limits<long long>::min()
                                 : -static_cast<long long>(magnitude);
  } else {
    if (magnitude > kMax) return false;
    *out = static_cast<long long>(magnitude);
  }
  return true;
}

MaybeError CheckDestination(const Destination& dest) {
  switch (dest.kind) {
    case Kind::kNil:
      return MakeError("invalid destination: nil");
    case Kind::kUnsupported:
      return MakeError(Sprintf("invalid destination: unknown type %T", {dest.type_name}));
    case Kind::kDynamic: {
      const std::any& slot = *static_cast<std::any*>(dest.ptr);
      SlotCopy copy;
      Destination inner;
      // Only the result matters here; the copy is dropped. An empty slot has the type void,
      // matches nothing and is reported as <nil>.
      if (!Unwrap(slot, &copy, &inner)) {
        std::string held = slot.has_value() ? TypeName(slot.type()) : "<nil>";
        return MakeError(
            Sprintf("invalid destination: pointer to an interface of an unknown type %s", {held}));
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

bool IsBoolDestination(const Destination& dest) {
  if (dest.kind == Kind::kBool) return true;
  if (dest.kind != Kind::kDynamic) return false;
  return static_cast<std::any*>(dest.ptr)->type() == typeid(bool);
}

std::string CurrentValueText(const Destination& dest) {
  void* p = dest.ptr;
  switch (dest.kind) {
    case Kind::kBool:
      return *static_cast<bool*>(p) ? "true" : "false";
    // The value is promoted to int, so 65 shows as "65" and not as "A".
    case Kind::kSignedChar:
      return std::to_string(*static_cast<signed char*>(p));
    case Kind::kShort:
      return std::to_string(*static_cast<short*>(p));
    case Kind::kInt:
      return std::to_string(*static_cast<int*>(p));
    case Kind::kLong:
      return std::to_string(*static_cast<long*>(p));
    case Kind::kLongLong:
      return std::to_string(*static_cast<long long*>(p));
    case Kind::kUnsignedChar:
      return std::to_string(*static_cast<unsigned char*>(p));
    case Kind::kUnsignedShort:
      return std::to_string(*static_cast<unsigned short*>(p));
    case Kind::kUnsigned:
      return std::to_string(*static_cast<unsigned*>(p));
    case Kind::kUnsignedLong:
      return std::to_string(*static_cast<unsigned long*>(p));
    case Kind::kUnsignedLongLong:
      return std::to_string(*static_cast<unsigned long long*>(p));
    case Kind::kFloat:
      return FormatFloat32(*static_cast<float*>(p));
    case Kind::kDouble:
      return FormatFloatV(*static_cast<double*>(p));
    case Kind::kText:
      return *static_cast<std::string*>(p);
    case Kind::kDynamic: {
      SlotCopy copy;
      Destination inner;
      // Unwrap never yields kDynamic, so the recursion goes just one level deep.
      if (!Unwrap(*static_cast<std::any*>(p), &copy, &inner)) return "";
      return CurrentValueText(inner);
    }
    default:
      return "";
  }
}

BadAnswer StoreAnswer(const Destination& dest, const std::string& answer) {
  void* p = dest.ptr;
  switch (dest.kind) {
    case Kind::kBool: {
      // Only y, yes, n and no count, in either case; "true" gives kNotBool.
      std::string lower = answer;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "y" || lower == "yes") {
        *static_cast<bool*>(p) = true;
      } else if (lower == "n" || lower == "no") {
        *static_cast<bool*>(p) = false;
      } else {
        return BadAnswer::kNotBool;
      }
      return BadAnswer::kNone;
    }
    case Kind::kSignedChar:
      return StoreSigned<signed char>(p, answer);
    case Kind::kShort:
      return StoreSigned<short>(p, answer);
    case Kind::kInt:
      return StoreSigned<int>(p, answer);
    case Kind::kLong:
      return StoreSigned<long>(p, answer);
    case Kind::kLongLong:
      return StoreSigned<long long>(p, answer);
    case Kind::kUnsignedChar:
      return StoreUnsigned<unsigned char>(p, answer);
    case Kind::kUnsignedShort:
      return StoreUnsigned<unsigned short>(p, answer);
    case Kind::kUnsigned:
      return StoreUnsigned<unsigned>(p, answer);
    case Kind::kUnsignedLong:
      return StoreUnsigned<unsigned long>(p, answer);
    case Kind::kUnsignedLongLong:
      return StoreUnsigned<unsigned long long>(p, answer);
    case Kind::kFloat:
    case Kind::kDouble: {
      double v = 0;
      if (!ParseDouble(answer, &v)) return BadAnswer::kNotFloat;
      if (dest.kind == Kind::kDouble) {
        *static_cast<double*>(p) = v;
      } else {
        // "1e39" fits a double but not a float and is refused. "inf" passes, because a float can
        // hold an infinity.
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max())
          return BadAnswer::kOutOfRange;
        *static_cast<float*>(p) = static_cast<float>(v);
      }
      return BadAnswer::kNone;
    }
    case Kind::kText:
      *static_cast<std::string*>(p) = answer;
      return BadAnswer::kNone;
    case Kind::kDynamic: {
      std::any* slot = static_cast<std::any*>(p);
      SlotCopy copy;
      Destination inner;
      if (!Unwrap(*slot, &copy, &inner)) return BadAnswer::kInvalid;
      // The answer lands in the copy, and the slot is replaced only on success. With int 5 in the
      // slot, "12" sets copy.i to 12 and the slot then holds int 12; "abc" leaves it at 5.
      BadAnswer bad = StoreAnswer(inner, answer);
      if (bad == BadAnswer::kNone) *slot = Wrap(inner);
      return bad;
    }
    default:
      return BadAnswer::kInvalid;
  }
}

}  // namespace tq::sdk::terminal
