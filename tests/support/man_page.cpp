#include "tests/support/man_page.h"

namespace tq::test {

ProcessResult RenderManPage(const std::string& path, int width,
                            const std::vector<std::string>& extra) {
  std::vector<std::string> args = {"-man", "-Tutf8", "-P-cbou",
                                   "-rLL=" + std::to_string(width) + "n"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(path);
  return RunProcess("groff", args);
}

}  // namespace tq::test
