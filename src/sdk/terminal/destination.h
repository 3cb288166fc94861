#pragma once

#include <any>
#include <cstddef>
#include <string>
#include <typeinfo>

#include "sdk/error.h"

namespace tq::sdk::terminal {

/// The C++ name of a type, for messages.
std::string TypeName(const std::type_info& type);

/// The variable that receives a prompt's answer: a pointer tagged with its kind. Its
/// current value is the answer's default. A `std::any` is a dynamic slot: the answer is
/// converted to the kind of the value it holds.
struct Destination {
  enum class Kind {
    kNil,
    kUnsupported,
    kBool,
    kSignedChar,
    kShort,
    kInt,
    kLong,
    kLongLong,
    kUnsignedChar,
    kUnsignedShort,
    kUnsigned,
    kUnsignedLong,
    kUnsignedLongLong,
    kFloat,
    kDouble,
    kText,
    kDynamic,
  };

  Kind kind = Kind::kNil;
  void* ptr = nullptr;
  /// The pointer's type, for messages ("int*").
  std::string type_name = "nullptr";

  Destination() = default;
  Destination(std::nullptr_t) {}
  Destination(bool* p) : Destination(Kind::kBool, p, "bool*") {}
  Destination(signed char* p) : Destination(Kind::kSignedChar, p, "signed char*") {}
  Destination(short* p) : Destination(Kind::kShort, p, "short*") {}
  Destination(int* p) : Destination(Kind::kInt, p, "int*") {}
  Destination(long* p) : Destination(Kind::kLong, p, "long*") {}
  Destination(long long* p) : Destination(Kind::kLongLong, p, "long long*") {}
  Destination(unsigned char* p) : Destination(Kind::kUnsignedChar, p, "unsigned char*") {}
  Destination(unsigned short* p) : Destination(Kind::kUnsignedShort, p, "unsigned short*") {}
  Destination(unsigned* p) : Destination(Kind::kUnsigned, p, "unsigned int*") {}
  Destination(unsigned long* p) : Destination(Kind::kUnsignedLong, p, "unsigned long*") {}
  Destination(unsigned long long* p)
      : Destination(Kind::kUnsignedLongLong, p, "unsigned long long*") {}
  Destination(float* p) : Destination(Kind::kFloat, p, "float*") {}
  Destination(double* p) : Destination(Kind::kDouble, p, "double*") {}
  Destination(std::string* p) : Destination(Kind::kText, p, "std::string*") {}
  Destination(std::any* p) : Destination(Kind::kDynamic, p, "std::any*") {}
  /// Any other pointer: accepted by the compiler, refused by `Resolve`.
  template <class T>
  Destination(T* p) : Destination(Kind::kUnsupported, p, TypeName(typeid(T)) + "*") {}

 private:
  Destination(Kind k, const void* p, std::string name)
      : kind(p == nullptr ? Kind::kNil : k), ptr(const_cast<void*>(p)), type_name(name) {}
};

/// Why an answer was refused.
enum class BadAnswer { kNone, kEmpty, kNotNumber, kNotFloat, kNotBool, kOutOfRange, kInvalid };

/// Checks that `dest` can receive an answer; the error text names the problem
/// ("invalid destination: nil", "invalid destination: unknown type int*", ...).
MaybeError CheckDestination(const Destination& dest);

/// Whether `dest` (a checked destination) receives a boolean, directly or in a dynamic slot.
bool IsBoolDestination(const Destination& dest);

/// The current value of a checked destination in its plain form ("true", "42", "0.5").
std::string CurrentValueText(const Destination& dest);

/// Converts a non-empty `answer` to the kind of a checked destination and stores it;
/// returns the reason when the answer does not convert (the destination is unchanged).
BadAnswer StoreAnswer(const Destination& dest, const std::string& answer);

/// Reads a decimal integer with an optional sign that fits 64 bits.
bool ParseSigned(const std::string& text, long long* out);

}  // namespace tq::sdk::terminal
