// Waiting that a person can cut short: while interrupts are caught, SIGINT and SIGTERM (on
// Windows Ctrl+C, Ctrl+Break and closing the console) are noted instead of ending the
// process, and a pause ends as soon as one comes.
#pragma once

#include <chrono>
#include <string>

namespace tq::sdk::terminal {

/// From now until `ReleaseInterrupts`, an interrupt does not end the process: `Interrupted`
/// turns true and `Pause` returns at once. While `EndAtInterrupt(true)` holds (an exchange
/// is under way, which cannot be cut short), an interrupt instead writes `last_words` to
/// standard output and ends the process with status 2 on the spot. A SIGINT that was
/// ignored when this was called (a background job of a script) stays ignored.
void CatchInterrupts(const std::string& last_words);

/// Puts back what `CatchInterrupts` changed; interrupts end the process again.
void ReleaseInterrupts();

/// Whether an interrupt came since `CatchInterrupts`.
bool Interrupted();

/// Sleeps for `duration`, or less when an interrupt comes; false when interrupted.
bool Pause(std::chrono::milliseconds duration);

/// The platform's part of `Pause`: sleeps at most `duration`, less when an interrupt comes.
void Nap(std::chrono::milliseconds duration);

/// See `CatchInterrupts`.
void EndAtInterrupt(bool now);

}  // namespace tq::sdk::terminal
