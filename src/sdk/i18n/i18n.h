#pragma once

#include <map>
#include <string>

namespace tq::sdk::i18n {

/// Named values for the "{{.Name}}" placeholders of a message, in their text form.
using Values = std::map<std::string, std::string>;

/// The SDK's translation function: the translation of `id` in the SDK's current
/// language with its placeholders filled, or `id` unchanged when it has none.
std::string T(const std::string& id, const Values& values = {});

/// `T` with a count, which is also available to the message as "{{.Count}}".
std::string T(const std::string& id, long long count, const Values& values = {});

}  // namespace tq::sdk::i18n
