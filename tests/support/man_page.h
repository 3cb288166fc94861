// Manual pages as man shows them, for the tests of the built pages.
#pragma once

#include <string>
#include <vector>

#include "tests/support/process.h"

namespace tq::test {

/// The page at `path` rendered by groff for a terminal `width` characters wide, without bold
/// or underlining; `extra` goes to groff before the page (such as "-ww" and "-z").
ProcessResult RenderManPage(const std::string& path, int width,
                            const std::vector<std::string>& extra = {});

}  // namespace tq::test
