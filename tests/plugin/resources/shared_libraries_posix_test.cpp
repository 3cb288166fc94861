// libcurl and libzip are opened on first use, and threads that share a transport may all
// make that first use at once: each must get the one library the first attempt opened.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "plugin/resources/zip_library.h"
#include "sdk/rest/curl_library.h"

namespace tq {
namespace {

// What each of several threads, started together, got from `load`.
std::vector<std::string> AllAtOnce(const std::function<std::string()>& load) {
  constexpr int kThreads = 8;
  std::latch start(kThreads);
  std::vector<std::string> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      seen[i] = load();
    });
  }
  for (std::thread& t : threads) t.join();
  return seen;
}

std::string LoadOutcome(const void* library, const std::string& error) {
  return library != nullptr ? "loaded at " + std::to_string(reinterpret_cast<uintptr_t>(library))
                            : "error: " + error;
}

TEST(SharedLibraries, ThreadsLoadingAtOnceShareTheFirstOutcome) {
  struct Case {
    const char* name;
    std::function<std::string()> load;
  } cases[] = {
      {"libcurl",
       [] {
         Error error;
         const sdk::rest::CurlLibrary* curl = sdk::rest::LoadCurl(&error);
         return LoadOutcome(curl, error.message);
       }},
      {"libzip",
       [] {
         std::string error;
         const plugin::resources::ZipLibrary* zip = plugin::resources::LoadZip(&error);
         return LoadOutcome(zip, error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> seen = AllAtOnce(c.load);
    EXPECT_EQ(seen[0].rfind("loaded at ", 0), 0u) << seen[0];
    for (const std::string& s : seen) EXPECT_EQ(s, seen[0]);
    EXPECT_EQ(c.load(), seen[0]);
  }
}

}  // namespace
}  // namespace tq
