// Bounds on the YAML file of `--file`, checked before a tree is built from it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sdk/error.h"

namespace tq::plugin::commands {

/// The largest file `--file` reads; a real one is a few hundred bytes.
inline constexpr size_t kMaxYamlFileBytes = 1024 * 1024;
/// Collections nested deeper than this are refused.
inline constexpr int kMaxYamlDepth = 64;
/// Values (scalars and collections, with every alias counted as all that it repeats)
/// beyond this are refused.
inline constexpr size_t kMaxYamlValues = 10000;
/// Text read without a complete value in between: the YAML reader keeps all of it in
/// memory, many times over, so more than this is refused.
inline constexpr size_t kMaxYamlPendingBytes = 64 * 1024;

/// Bounds for one kind of file; the defaults are those of `--file`.
struct YamlLimits {
  int max_depth = kMaxYamlDepth;
  size_t max_values = kMaxYamlValues;
  size_t max_pending_bytes = kMaxYamlPendingBytes;
};

/// Reads `text` as YAML events only and refuses it when it passes one of the bounds of
/// `limits`, with "`what` is not usable YAML: line N: reason". Syntax errors are left to the
/// reader that builds the tree.
MaybeError CheckYamlLimits(const std::string& text, std::string_view what,
                           const YamlLimits& limits = {});

}  // namespace tq::plugin::commands
