#include "sdk/terminal/input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <streambuf>

#include "sdk/terminal/color.h"
#include "sdk/terminal/ui.h"

namespace tq::sdk::terminal {
namespace {

TEST(ReadLine, TrimsAndReportsTheEndOfInput) {
  std::istringstream in(" yes \r\nsecond\n\nlast");
  std::string line;
  ASSERT_FALSE(ReadLine(in, &line));
  EXPECT_EQ(line, "yes");
  ASSERT_FALSE(ReadLine(in, &line));
  EXPECT_EQ(line, "second");
  ASSERT_FALSE(ReadLine(in, &line));
  EXPECT_EQ(line, "");
  // A last line cut short by the end of the input is not an answer.
  MaybeError err = ReadLine(in, &line);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrEndOfInput().message);
  err = ReadLine(in, &line);
  ASSERT_TRUE(err);
  EXPECT_EQ(err->message, ErrEndOfInput().message);
}

// A pseudo-terminal pair; the slave side plays the user's terminal.
class Pty {
 public:
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  bool Echo() const {
    struct termios t;
    return tcgetattr(slave, &t) == 0 && (t.c_lflag & ECHO) != 0;
  }
  // What the terminal has written back to the user so far.
  std::string Drain() const {
    int flags = fcntl(master, F_GETFL);
    fcntl(master, F_SETFL, flags | O_NONBLOCK);
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(master, buf, sizeof buf)) > 0) out.append(buf, n);
    fcntl(master, F_SETFL, flags);
    return out;
  }
  int master = -1;
  int slave = -1;
};

// Reads the slave side; the user types `typed` at the first read (after echo was set up),
// or the process interrupts itself there when `typed` is null.
class TypingBuf : public std::streambuf {
 public:
  TypingBuf(const Pty& pty, const char* typed) : pty_(pty), typed_(typed) {}

 protected:
  int_type underflow() override {
    if (!started_) {
      started_ = true;
      if (typed_ == nullptr) {
        if (pty_.Echo()) _exit(3);  // echo should be off while the password is read
        raise(SIGINT);
        _exit(4);  // not reached when the interrupt is handled
      }
      if (write(pty_.master, typed_, strlen(typed_)) < 0) return traits_type::eof();
    }
    ssize_t n = read(pty_.slave, buf_, sizeof buf_);
    if (n <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(buf_[0]);
  }

 private:
  const Pty& pty_;
  const char* typed_;
  bool started_ = false;
  char buf_[64];
};

TEST(ReadPassword, ReadsWithoutEchoAndRestoresTheMode) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  ASSERT_TRUE(pty.Echo());
  TypingBuf buf(pty, "s3cr t \n");
  std::istream in(&buf);
  std::string password;
  ASSERT_FALSE(ReadPassword(pty.slave, in, &password));
  EXPECT_EQ(password, "s3cr t ");  // as typed, not trimmed
  EXPECT_TRUE(pty.Echo());
  EXPECT_EQ(pty.Drain().find("s3cr"), std::string::npos);

  struct sigaction current;
  sigaction(SIGINT, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}

TEST(ReadPassword, FailsOnANonTerminal) {
  std::istringstream in("secret\n");
  std::string password;
  EXPECT_TRUE(ReadPassword(-1, in, &password));
  EXPECT_EQ(password, "");
}

TEST(ReadPassword, InterruptRestoresTheModeAndExitsWithTwo) {
  GTEST_FLAG_SET(death_test_style, "fast");
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  EXPECT_EXIT(
      {
        TypingBuf buf(pty, nullptr);
        std::istream in(&buf);
        std::string password;
        (void)ReadPassword(pty.slave, in, &password);  // the interrupt ends the process
      },
      ::testing::ExitedWithCode(2), "");
  EXPECT_TRUE(pty.Echo());
}

TEST(AskForPassword, OnATerminalNothingIsEchoed) {
  Pty pty;
  ASSERT_GE(pty.slave, 0) << "no pseudo-terminal available";
  SetColorsEnabled(false);
  TypingBuf buf(pty, "hunter2\n");
  std::istream in(&buf);
  std::ostringstream out;
  auto ui = NewUI(in, out, pty.slave);
  EXPECT_EQ(ui->AskForPassword("Password for %s", {"me"}), "hunter2");
  EXPECT_EQ(out.str(), "Password for me> \n");
  EXPECT_EQ(pty.Drain().find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace tq::sdk::terminal
