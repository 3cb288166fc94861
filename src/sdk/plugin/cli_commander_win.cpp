#include <windows.h>

#include <algorithm>
#include <thread>

#include "sdk/plugin/cli_commander.h"
#include "sdk/plugin/windows_command_line.h"
#include "sdk/wide_text.h"

namespace tq::sdk::plugin {
namespace {

std::string StartFailure(const std::string& name, DWORD error) {
  return name + ": " + SystemErrorText(error);
}

// Reads `pipe` until the child closes it, keeping at most `limit` bytes; reading on past
// the limit keeps the child from blocking on a full pipe.
void DrainPipe(HANDLE pipe, size_t limit, std::string* sink, bool* truncated) {
  char buffer[65536];
  DWORD n = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    size_t room = limit - std::min(limit, sink->size());
    size_t kept = std::min(room, static_cast<size_t>(n));
    sink->append(buffer, kept);
    if (kept < n) *truncated = true;
  }
}

// The program file: `name` itself when it names a path, else the first match on PATH
// (".exe" added when it has no extension). Never the current directory, from which
// CreateProcessW alone would take a planted program first.
bool FindProgram(const std::string& name, std::wstring* found, DWORD* error) {
  const std::wstring wide = Widen(name);
  if (name.find_first_of("/\\:") != std::string::npos) {
    *found = wide;
    return true;
  }
  std::wstring path;
  if (DWORD size = GetEnvironmentVariableW(L"PATH", nullptr, 0); size > 0) {
    path.resize(size);
    path.resize(GetEnvironmentVariableW(L"PATH", path.data(), size));
  }
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = SearchPathW(path.c_str(), wide.c_str(), L".exe",
                               static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (length == 0) {
      *error = GetLastError();
      return false;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      *found = buffer;
      return true;
    }
    buffer.resize(length);
  }
}

}  // namespace

std::string SignalDescription(int signal) {
  return "signal " + std::to_string(signal);  // Windows children end with exit codes only
}

CliResult RunCliProgram(const std::string& name, const std::vector<std::string>& args,
                        size_t limit) {
  CliResult result;
  std::wstring program;
  DWORD error = 0;
  if (!FindProgram(name, &program, &error)) {
    result.start_error = StartFailure(name, error);
    return result;
  }

  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
  auto close_all = [&] {
    for (HANDLE* h : {&out_read, &out_write, &err_read, &err_write, &input}) {
      if (*h != nullptr && *h != INVALID_HANDLE_VALUE) CloseHandle(*h);
      *h = nullptr;
    }
  };
  if (input == INVALID_HANDLE_VALUE || !CreatePipe(&out_read, &out_write, &inherit, 0) ||
      !CreatePipe(&err_read, &err_write, &inherit, 0)) {
    result.start_error = StartFailure(name, GetLastError());
    close_all();
    return result;
  }
  // This process's ends stay here.
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  HANDLE inherited[3] = {input, out_write, err_write};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<char> storage(size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
  bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                          inherited, sizeof inherited, nullptr, nullptr);
  if (!listed) {
    result.start_error = StartFailure(name, GetLastError());
    close_all();
    return result;
  }

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input;
  startup.StartupInfo.hStdOutput = out_write;
  startup.StartupInfo.hStdError = err_write;
  startup.lpAttributeList = attributes;

  std::wstring command_line = Widen(WindowsCommandLine(name, args));
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                &startup.StartupInfo, &process);
  const DWORD start_error = started ? 0 : GetLastError();
  DeleteProcThreadAttributeList(attributes);
  // The child holds its own copies; ours must go so that the pipes end with the child.
  CloseHandle(out_write);
  CloseHandle(err_write);
  CloseHandle(input);
  out_write = err_write = input = nullptr;
  if (!started) {
    result.start_error = StartFailure(name, start_error);
    close_all();
    return result;
  }
  CloseHandle(process.hThread);

  // Both pipes at once: a child that fills one while this process waits on the other
  // would never end.
  bool err_truncated = false;
  std::thread errors(DrainPipe, err_read, limit, &result.err, &err_truncated);
  DrainPipe(out_read, limit, &result.out, &result.truncated);
  errors.join();
  result.truncated = result.truncated || err_truncated;
  close_all();

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (GetExitCodeProcess(process.hProcess, &code)) result.exit_status = static_cast<int>(code);
  CloseHandle(process.hProcess);
  return result;
}

}  // namespace tq::sdk::plugin
