#include "sdk/trace/stream_logger.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "sdk/configuration/file_util.h"
#include "sdk/i18n/i18n.h"
#include "sdk/strings.h"
#include "sdk/terminal/neutralise.h"

namespace tq::sdk::trace {

StreamLogger::StreamLogger(int fd, bool owns_fd) : fd_(fd), owns_fd_(owns_fd) {}

StreamLogger::~StreamLogger() {
  (void)Close();  // a destructor has no one to tell
}

void StreamLogger::Print(std::initializer_list<FmtArg> values) {
  Output(SprintValues(values));
}

void StreamLogger::Printf(std::string_view format, std::initializer_list<FmtArg> values) {
  Output(Sprintf(format, values));
}

void StreamLogger::Println(std::initializer_list<FmtArg> values) {
  Output(SprintlnValues(values));
}

MaybeError StreamLogger::Close() {
  if (owns_fd_ && fd_ >= 0) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return MakeError(std::string("close: ") + std::strerror(errno));
  }
  return std::nullopt;
}

// Traces are read on a terminal, and much of what they hold comes from the service.
void StreamLogger::Output(std::string message) {
  if (fd_ < 0) return;
  if (terminal::MayNeedNeutralising(message)) message = terminal::NeutraliseTrace(message);
  if (message.empty() || message.back() != '\n') message += '\n';
  size_t done = 0;
  while (done < message.size()) {
    ssize_t n = ::write(fd_, message.data() + done, message.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

std::unique_ptr<Printer> NewLogger(const std::string& setting) {
  const std::string lower = ToLower(setting);
  if (lower.empty() || lower == "false") return std::make_unique<NullLogger>();
  if (lower == "true") return std::make_unique<StreamLogger>(STDERR_FILENO, false);
  return NewFileLogger(setting);
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  int fd = OpenAppendFile(path);
  if (fd >= 0) return std::make_unique<StreamLogger>(fd, true);
  const std::string error = configuration::PathError("open", path, errno).message;
  auto logger = std::make_unique<StreamLogger>(STDERR_FILENO, false);
  logger->Printf("%s",
                 {i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                          {{"Path", configuration::ShownPath(path)}, {"Error", error}})});
  return logger;
}

}  // namespace tq::sdk::trace
