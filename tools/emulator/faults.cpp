#include "emulator/faults.h"

#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "emulator/tokens.h"

namespace tq::emulator {
namespace {

// A faults file is a handful of answers; anything near this size is not one.
constexpr off_t kMaxFaultsFile = 4 << 20;

}  // namespace

MaybeError CannedAnswerFromJSON(const Json& j, CannedAnswer* out) {
  if (!j.is_object() || !j.contains("path") || !j["path"].is_string()) {
    return MakeError("An answer needs at least a \"path\".");
  }
  try {
    out->method = j.value("method", std::string());
    out->path = j["path"].get<std::string>();
    out->status = j.value("status", 0);
    if (j.contains("headers") && j["headers"].is_object()) {
      for (const auto& [name, value] : j["headers"].items()) {
        out->headers.emplace_back(name, value.get<std::string>());
      }
    }
    if (j.contains("json")) {
      out->body = EncodeJSON(j["json"]);
      bool typed = std::any_of(out->headers.begin(), out->headers.end(), [](const auto& h) {
        return strcasecmp(h.first.c_str(), "Content-Type") == 0;
      });
      if (!typed) out->headers.emplace_back("Content-Type", "application/json");
    } else if (j.contains("bodyBase64")) {
      if (!DecodeBase64URL(j["bodyBase64"].get<std::string>(), &out->body)) {
        return MakeError("\"bodyBase64\" is not Base64.");
      }
    } else {
      out->body = j.value("body", std::string());
    }
    out->delay_ms = j.value("delayMs", int64_t{0});
    out->fault = j.value("fault", std::string());
    if (!out->fault.empty() && out->fault != "close" && out->fault != "reset") {
      return MakeError("\"fault\" is \"close\" or \"reset\".");
    }
    out->times = j.value("times", 1);
  } catch (const Json::exception& e) {
    return MakeError(std::string("Bad answer: ") + e.what());
  }
  if (out->status != 0 && (out->status < 100 || out->status > 599)) {
    return MakeError("\"status\" must be from 100 to 599, or 0.");
  }
  if (out->times < 1 || out->delay_ms < 0 || out->delay_ms > 600000) {
    return MakeError("\"times\" must be at least 1 and \"delayMs\" 0 to 600000.");
  }
  return std::nullopt;
}

MaybeError LoadFaultsFile(const std::string& path, std::vector<CannedAnswer>* out) {
  // Checked before reading, so that a FIFO or a device does not keep the start waiting.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    return MakeError("cannot read the faults file " + path + ": " + std::strerror(errno));
  }
  if (!S_ISREG(info.st_mode) || info.st_size > kMaxFaultsFile) {
    return MakeError("the faults file " + path + " is not a regular file of at most 4 MiB");
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) return MakeError("cannot read the faults file " + path + ": " + std::strerror(errno));
  Json json;
  try {
    json = Json::parse(text.str());
  } catch (const Json::parse_error& e) {
    return MakeError(path + ": not JSON (at byte " + std::to_string(e.byte) + ")");
  }
  if (!json.is_array() && !json.is_object()) {
    return MakeError(path + ": not an array of answers or one answer");
  }
  std::vector<CannedAnswer> answers;
  const Json list = json.is_array() ? json : Json::array({json});
  for (size_t i = 0; i < list.size(); ++i) {
    CannedAnswer answer;
    if (MaybeError err = CannedAnswerFromJSON(list[i], &answer)) {
      err->message = path + ": answer " + std::to_string(i + 1) + ": " + err->message;
      return err;
    }
    answers.push_back(std::move(answer));
  }
  *out = std::move(answers);
  return std::nullopt;
}

}  // namespace tq::emulator
