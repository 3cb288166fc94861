#include "plugin/commands/wait.h"

#include <algorithm>
#include <ostream>

#include "plugin/commands/helpers.h"
#include "plugin/i18n/i18n.h"
#include "plugin/resources/config.h"
#include "sdk/encoding/sprintf.h"
#include "sdk/plugin/command_stop.h"
#include "sdk/terminal/color.h"
#include "sdk/terminal/interrupts.h"
#include "sdk/terminal/neutralise.h"

namespace tq::plugin::commands {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using Clock = std::chrono::steady_clock;

// Back to the start of the line, and the line cleared.
constexpr char kClearLine[] = "\r\x1b[K";
constexpr milliseconds kFirstPoll{1000};
constexpr milliseconds kLongestInterval{15000};
constexpr milliseconds kTick{1000};

// The progress of a wait: on a terminal one line, rewritten; elsewhere a line for each
// new state, so that a log stays short.
class ProgressLine {
 public:
  ProgressLine(std::ostream& out, bool terminal, bool quiet)
      : out_(out), terminal_(terminal), quiet_(quiet) {}

  void Show(const std::string& text, seconds elapsed) {
    if (quiet_ || text.empty() || (!terminal_ && text == last_)) return;
    last_ = text;
    std::string line =
        sdk::terminal::NeutraliseKeepingColours(text) + " (" + FormatElapsed(elapsed) + ")";
    out_ << (terminal_ ? kClearLine + line : line + "\n");
    out_.flush();
  }

  // A new elapsed time for the line shown; only a terminal has one to rewrite.
  void Tick(seconds elapsed) {
    if (!terminal_ || last_.empty()) return;
    std::string text = last_;
    last_.clear();
    Show(text, elapsed);
  }

  // Whatever follows starts on a clean line.
  void Clear() {
    if (!terminal_) return;
    out_ << kClearLine;
    out_.flush();
  }

 private:
  std::ostream& out_;
  const bool terminal_;
  const bool quiet_;
  std::string last_;
};

// The platform's pause and interrupts, unless the factory brings its own pause (tests).
class Interrupts {
 public:
  Interrupts(Factory& f, const std::string& last_words) : f_(f) {
    if (!f_.pause) sdk::terminal::CatchInterrupts(last_words);
  }
  ~Interrupts() {
    if (!f_.pause) sdk::terminal::ReleaseInterrupts();
  }
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  bool Pause(milliseconds duration) {
    return f_.pause ? f_.pause(duration) : sdk::terminal::Pause(duration);
  }

  // An exchange cannot be cut short: an interrupt during it ends the process at once.
  template <typename Exchange>
  MaybeError Uninterruptible(Exchange exchange) {
    if (!f_.pause) sdk::terminal::EndAtInterrupt(true);
    MaybeError err = exchange();
    if (!f_.pause) sdk::terminal::EndAtInterrupt(false);
    return err;
  }

 private:
  Factory& f_;
};

MaybeError Poll(Invocation& in, const WaitGoal& goal, Sighting* seen) {
  if (goal.cluster_poll) {
    auto cluster = in.endpoint.GetCluster(goal.cluster, false, &seen->status);
    if (!cluster && goal.until_gone && cluster.error().status_code == 404) {
      seen->gone = true;
      return std::nullopt;
    }
    if (!cluster) return cluster.error();
    seen->cluster = std::move(*cluster);
  }
  if (goal.workers_poll) {
    auto workers = in.endpoint.GetClusterWorkers(goal.cluster);
    if (!workers) return workers.error();
    seen->workers = std::move(*workers);
  }
  return std::nullopt;
}

}  // namespace

std::string FormatElapsed(seconds elapsed) {
  long long s = std::max<long long>(0, elapsed.count());
  if (s < 60) return Sprintf("%ds", {s});
  if (s < 3600) return Sprintf("%dm%ds", {s / 60, s % 60});
  return Sprintf("%dh%dm%ds", {s / 3600, s / 60 % 60, s % 60});
}

void WaitFor(Invocation& in, const WaitGoal& goal) {
  Factory& f = in.f;
  sdk::terminal::UI& ui = f.ui;
  const std::string stopped =
      i18n::T("Stopped waiting. The change goes on; check it with cluster-get or workers.");
  ProgressLine line(ui.Writer(), f.terminal, goal.quiet);
  Interrupts interrupts(f,
                        (f.terminal ? kClearLine : "") + sdk::terminal::Neutralise(stopped) + "\n");
  const Clock::time_point start = f.steady();
  const Clock::time_point deadline = start + seconds(resources::GetWaitTimeout());
  auto since_start = [&] { return std::chrono::duration_cast<seconds>(f.steady() - start); };
  milliseconds interval = kFirstPoll;
  Clock::time_point next = std::min(start + interval, deadline);
  for (;;) {
    for (Clock::time_point now = f.steady(); now < next; now = f.steady()) {
      milliseconds left = std::chrono::ceil<milliseconds>(next - now);
      if (!interrupts.Pause(f.terminal ? std::min(left, kTick) : left)) {
        line.Clear();
        ui.Say("%s", {stopped});
        StopInterrupted();
      }
      if (f.steady() < next) line.Tick(since_start());
    }
    const Clock::time_point polled = f.steady();
    Sighting seen;
    if (MaybeError err = interrupts.Uninterruptible([&] { return Poll(in, goal, &seen); })) {
      line.Clear();
      FailWithError(*err, ui);
    }
    const seconds elapsed = since_start();
    Standing standing = goal.judge(seen, elapsed);
    if (standing.outcome != Standing::Outcome::kWaiting) line.Clear();
    if (standing.outcome == Standing::Outcome::kFailed) FailWithError(standing.line, ui);
    if (standing.outcome == Standing::Outcome::kDone) {
      ui.Say("%s", {standing.line});
      return;
    }
    line.Show(Sprintf("Waiting for cluster %s: %s",
                      {sdk::terminal::EntityNameColor(goal.cluster), standing.progress}),
              elapsed);
    if (f.steady() >= deadline) {
      line.Clear();
      FailWithError(i18n::T("{{.Object}} is still {{.State}} after {{.Elapsed}}.",
                            {{"Object", standing.object},
                             {"State", standing.state},
                             {"Elapsed", FormatElapsed(elapsed)}}),
                    ui);
    }
    interval = std::min(interval * 2, kLongestInterval);
    next = std::min(std::max(polled + interval, f.steady()), deadline);
  }
}

}  // namespace tq::plugin::commands
