#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sdk/terminal/input.h"

namespace tq::sdk::terminal {
namespace {

// The console of this process, with `typed` put into its input buffer as key presses: what
// a user's typing puts there.
class ConsoleInput : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program under Wine has a console only when it runs in a terminal (tests/wine runs
    // these there); without one there is nothing to type into.
    console_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (console_ == INVALID_HANDLE_VALUE || !GetConsoleMode(console_, &mode))
      GTEST_SKIP() << "no console to type into";
    FlushConsoleInputBuffer(console_);
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(console_), 0);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override {
    if (fd_ >= 0) {
      _close(fd_);
    } else if (console_ != INVALID_HANDLE_VALUE) {
      CloseHandle(console_);
    }
  }

  void Type(const std::wstring& typed) {
    std::vector<INPUT_RECORD> keys;
    for (wchar_t ch : typed) {
      for (BOOL down : {TRUE, FALSE}) {
        INPUT_RECORD key{};
        key.EventType = KEY_EVENT;
        key.Event.KeyEvent.bKeyDown = down;
        key.Event.KeyEvent.wRepeatCount = 1;
        key.Event.KeyEvent.wVirtualKeyCode = ch == L'\r' ? VK_RETURN : 0;
        key.Event.KeyEvent.uChar.UnicodeChar = ch;
        keys.push_back(key);
      }
    }
    DWORD written = 0;
    ASSERT_TRUE(
        WriteConsoleInputW(console_, keys.data(), static_cast<DWORD>(keys.size()), &written));
    ASSERT_EQ(written, keys.size());
  }

  HANDLE console_ = INVALID_HANDLE_VALUE;
  int fd_ = -1;
};

// Letters outside every code page, one of them beyond the first 65536 (two UTF-16 units).
const wchar_t kTyped[] = L"  J\u00f6rg \u4e91 \U0001F600 \r";
const char kUtf8[] = "J\xc3\xb6rg \xe4\xba\x91 \xf0\x9f\x98\x80";

TEST_F(ConsoleInput, AnAnswerArrivesAsUTF8) {
  ASSERT_TRUE(IsTerminal(fd_));
  Type(kTyped);
  std::istringstream unused("not this");
  std::string answer;
  ASSERT_FALSE(ReadLine(unused, &answer, fd_).has_value());
  EXPECT_EQ(answer, kUtf8);
}

TEST_F(ConsoleInput, APasswordArrivesAsTyped) {
  Type(kTyped);
  std::istringstream unused("not this");
  std::string password;
  ASSERT_FALSE(ReadPassword(fd_, unused, &password).has_value());
  EXPECT_EQ(password, std::string("  ") + kUtf8 + " ");
}

TEST_F(ConsoleInput, CtrlZEndsTheInput) {
  Type(L"\x1a\r");
  std::istringstream unused("y\n");
  std::string answer;
  MaybeError err = ReadLine(unused, &answer, fd_);
  ASSERT_TRUE(err.has_value());
  EXPECT_EQ(err->message, ErrEndOfInput().message);
}

// What a person types at the terminal: tests/wine runs this in one, with TQ_CONSOLE_TYPING
// set, and types the same letters and Enter once "type> " shows.
TEST(ConsoleTyping, ALineTypedAtTheTerminalArrivesAsUTF8) {
  if (std::getenv("TQ_CONSOLE_TYPING") == nullptr) GTEST_SKIP() << "nobody types";
  std::fputs("type> ", stdout);
  std::fflush(stdout);
  std::string line;
  ASSERT_FALSE(ReadLine(std::cin, &line, 0).has_value());
  EXPECT_EQ(line, "J\xc3\xb6rg \xe4\xba\x91");
}

// A pipe or a file is no console: its bytes are read from the stream as they are.
TEST(ConsoleRead, AnythingButAConsoleIsReadFromTheStream) {
  std::string line;
  EXPECT_EQ(ReadConsoleLine(-1, &line), ConsoleRead::kNotConsole);
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(read_end), 0);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(IsTerminal(fd));
  EXPECT_EQ(ReadConsoleLine(fd, &line), ConsoleRead::kNotConsole);
  std::istringstream in("J\xc3\xb6rg\r\n");
  EXPECT_FALSE(ReadLine(in, &line, fd).has_value());
  EXPECT_EQ(line, "J\xc3\xb6rg");
  _close(fd);
  CloseHandle(write_end);
}

}  // namespace
}  // namespace tq::sdk::terminal
