#include "sdk/trace/stream_logger.h"

#include <cctype>
#include <cerrno>
#include <cstring>

#include "sdk/configuration/file_util.h"
#include "sdk/descriptor.h"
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
    if (int e = CloseDescriptor(fd)) return MakeError(std::string("close: ") + std::strerror(e));
  }
  return std::nullopt;
}

// Traces are read on a terminal, and much of what they hold comes from the service.
void StreamLogger::Output(std::string message) {
  if (fd_ < 0) return;
  if (terminal::MayNeedNeutralising(message)) message = terminal::NeutraliseTrace(message);
  if (message.empty() || message.back() != '\n') message += '\n';
  // A trace that cannot be written is given up: tracing never stops a command.
  (void)WriteAll(fd_, message.data(), message.size());
}

std::unique_ptr<Printer> NewLogger(const std::string& setting) {
  const std::string lower = ToLower(setting);
  if (lower.empty() || lower == "false") return std::make_unique<NullLogger>();
  if (lower == "true") return std::make_unique<StreamLogger>(kStandardError, false);
  return NewFileLogger(setting);
}

std::unique_ptr<PrinterCloser> NewFileLogger(const std::string& path) {
  int fd = OpenAppendFile(path);
  if (fd >= 0) return std::make_unique<StreamLogger>(fd, true);
  const std::string error = configuration::PathError("open", path, errno).message;
  auto logger = std::make_unique<StreamLogger>(kStandardError, false);
  logger->Printf("%s",
                 {i18n::T("An error occurred when creating log file '{{.Path}}':\n{{.Error}}\n\n",
                          {{"Path", configuration::ShownPath(path)}, {"Error", error}})});
  return logger;
}

}  // namespace tq::sdk::trace
