#pragma once

#include <string>

#include "sdk/i18n/i18n.h"

namespace tq::plugin::i18n {

using Values = sdk::i18n::Values;

/// The plug-in's translation function, bound once at start-up to the host's or the
/// system's language.
std::string T(const std::string& id, const Values& values = {});

/// `T` with a count, which is also available to the message as "{{.Count}}".
std::string T(const std::string& id, long long count, const Values& values = {});

}  // namespace tq::plugin::i18n
