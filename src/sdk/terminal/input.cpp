#include "sdk/terminal/input.h"

namespace tq::sdk::terminal {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads bytes up to a line feed; false when the input ended or failed before it. A line
// cut short by the end of the input is dropped: a terminal closed half-way through "y"
// must not count as an answer.
bool ReadRawLine(int fd, std::istream& in, std::string* out) {
  out->clear();
  switch (ReadConsoleLine(fd, out)) {
    case ConsoleRead::kLine:
      return true;
    case ConsoleRead::kEnd:
      out->clear();
      in.setstate(std::ios::eofbit | std::ios::failbit);
      return false;
    case ConsoleRead::kNotConsole:
      break;
  }
  char c;
  while (in.get(c)) {
    if (c == '\n') return true;
    *out += c;
  }
  out->clear();
  return false;
}

Error StreamError(std::istream& in) {
  if (in.eof()) return ErrEndOfInput();
  return MakeError("read error");
}

}  // namespace

const Error& ErrEndOfInput() {
  static const Error err = MakeError("EOF");
  return err;
}

MaybeError ReadLine(std::istream& in, std::string* out, int fd) {
  std::string line;
  if (!ReadRawLine(fd, in, &line)) return StreamError(in);
  size_t begin = 0, end = line.size();
  while (begin < end && IsSpace(line[begin])) ++begin;
  while (end > begin && IsSpace(line[end - 1])) --end;
  *out = line.substr(begin, end - begin);
  return std::nullopt;
}

MaybeError ReadPassword(int fd, std::istream& in, std::string* out) {
  if (auto err = SilenceEcho(fd)) return err;
  MaybeError result;
  std::string line;
  if (ReadRawLine(fd, in, &line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    *out = line;
  } else {
    result = StreamError(in);
  }
  RestoreEcho(fd);
  return result;
}

}  // namespace tq::sdk::terminal
