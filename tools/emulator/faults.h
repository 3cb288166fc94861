// Canned answers read from JSON: those the control API queues, and those a faults file
// (--faults FILE) sets up at start, so that a pipeline prepares a flaky service without
// control calls.
#pragma once

#include <string>
#include <vector>

#include "emulator/control.h"
#include "sdk/encoding/json.h"
#include "sdk/error.h"

namespace tq::emulator {

/// Reads one answer: {"method", "path", "status", "headers", "body" | "json" | "bodyBase64",
/// "delayMs", "fault", "times"}; the error says what is wrong with it.
MaybeError CannedAnswerFromJSON(const Json& json, CannedAnswer* out);

/// Reads a faults file: a JSON array of answers (or one answer), in the order they are
/// matched. The error names the file and the answer.
MaybeError LoadFaultsFile(const std::string& path, std::vector<CannedAnswer>* out);

}  // namespace tq::emulator
