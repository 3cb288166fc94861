/*
 * Joins each argument vector into one line with WindowsCommandLine, lets CommandLineToArgvW split
 * it, and compares the result with the start.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "sdk/plugin/windows_command_line.h"
#include "sdk/wide_text.h"

namespace tq::sdk::plugin {
namespace {

// The system's own splitter reads back every argument vector exactly.
TEST(WindowsCommandLineRoundTrip, SystemSplitterReadsBackEachVector) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {""},
      {"plain", "two words", "tab\there", "new\nline"},
      {"say \"hi\"", "\"", "\"\"", "a\\\"b"},
      {"C:\\Program Files\\", "dir\\", "\\\\server\\share\\", "\\"},
      {"trailing\\\\", "\\\\\"", "mixed \\ \\\\ \"\\"},
      {"ünïcödé", "日本語 テキスト", "%PATH%", "^&|<>"},
  };
  for (const auto& args : cases) {
    const std::wstring line = Widen(WindowsCommandLine("C:\\Program Files\\Corvel\\cv.exe", args));
    int count = 0;
    wchar_t** split = CommandLineToArgvW(line.c_str(), &count);
    // Stops the test here on failure, because the loop below indexes the result.
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    // Entry 0 is the program, so the arguments start at 1.
    for (int i = 1; i < count; ++i) back.push_back(Narrow(split[i]));
    const std::string program = count > 0 ? Narrow(split[0]) : "";
    // One block holds the pointers and their strings, so it is freed once, after everything has
    // been copied out.
    LocalFree(split);
    EXPECT_EQ(program, "C:\\Program Files\\Corvel\\cv.exe");
    EXPECT_EQ(back, args) << Narrow(line);
  }
}

}  // namespace
}  // namespace tq::sdk::plugin
