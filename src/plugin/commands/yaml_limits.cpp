#include "plugin/commands/yaml_limits.h"

#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/exceptions.h>
#include <yaml-cpp/parser.h>

#include <algorithm>
#include <istream>
#include <streambuf>
#include <vector>

#include "sdk/encoding/sprintf.h"

namespace tq::plugin::commands {
namespace {

// Hands the text to the YAML reader in small pieces and ends it early once too much has
// been read since the last complete value: the reader's scanner holds every token of an
// unfinished flow collection, at a few hundred bytes each.
class PendingTextBuffer : public std::streambuf {
 public:
  PendingTextBuffer(const std::string& text, size_t max_pending)
      : text_(text), max_pending_(max_pending) {}

  // Marks the end of what was handed out, not the value's own end, so the measure is accurate to a
  // piece.
  void ValueSeen() { last_value_end_ = handed_; }
  bool cut() const { return cut_; }

 protected:
  int_type underflow() override {
    if (handed_ >= text_.size()) return traits_type::eof();
    if (handed_ - last_value_end_ > max_pending_) {
      cut_ = true;
      return traits_type::eof();
    }
    size_t n = std::min<size_t>(kPiece, text_.size() - handed_);
    char* begin = const_cast<char*>(text_.data()) + handed_;
    setg(begin, begin, begin + n);
    handed_ += n;
    return traits_type::to_int_type(*begin);
  }

 private:
  static constexpr size_t kPiece = 4096;
  const std::string& text_;
  const size_t max_pending_;
  size_t handed_ = 0;
  size_t last_value_end_ = 0;
  bool cut_ = false;
};

// Not derived from YAML::Exception, so CheckYamlLimits can tell a passed limit from a syntax
// error.
struct YamlLimitExceeded {
  YAML::Mark mark;
  std::string reason;
};

// Counts values as the tree would hold them once every alias is expanded, without
// expanding anything: each anchor remembers the size of what it names.
class YamlLimitCounter : public YAML::EventHandler {
 public:
  YamlLimitCounter(PendingTextBuffer& buffer, const YamlLimits& limits)
      : buffer_(buffer), limits_(limits) {}

  const YAML::Mark& last_mark() const { return last_mark_; }

  void OnDocumentStart(const YAML::Mark&) override {}
  void OnDocumentEnd() override {}

  void OnNull(const YAML::Mark& mark, YAML::anchor_t anchor) override { Leaf(mark, anchor); }

  void OnAlias(const YAML::Mark& mark, YAML::anchor_t anchor) override {
    Seen(mark);
    size_t size = anchor < anchor_sizes_.size() ? anchor_sizes_[anchor] : 1;
    total_ += std::max<size_t>(size, 1);
    if (total_ > limits_.max_values)
      throw YamlLimitExceeded{mark,
                              Sprintf("aliases repeat more than %d values", {limits_.max_values})};
    AddToParent(std::max<size_t>(size, 1));
  }

  void OnScalar(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                const std::string&) override {
    Leaf(mark, anchor);
  }

  void OnSequenceStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                       YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnSequenceEnd() override { Close(); }

  void OnMapStart(const YAML::Mark& mark, const std::string&, YAML::anchor_t anchor,
                  YAML::EmitterStyle::value) override {
    Open(mark, anchor);
  }
  void OnMapEnd() override { Close(); }

 private:
  // A collection still being read; its size starts at 1 for itself and grows as its children
  // complete.
  struct Frame {
    YAML::anchor_t anchor;
    size_t size;
  };

  void Seen(const YAML::Mark& mark) {
    last_mark_ = mark;
    buffer_.ValueSeen();
  }

  void CountOne(const YAML::Mark& mark) {
    if (++total_ > limits_.max_values)
      throw YamlLimitExceeded{mark, Sprintf("more than %d values", {limits_.max_values})};
  }

  void Named(YAML::anchor_t anchor, size_t size) {
    if (anchor == YAML::NullAnchor) return;
    // Inner anchors close first: when anchor 2 is recorded while anchor 1 is open, the resize
    // leaves 0 in slot 1.
    if (anchor_sizes_.size() <= anchor) anchor_sizes_.resize(anchor + 1, 0);
    anchor_sizes_[anchor] = size;
  }

  void AddToParent(size_t size) {
    if (!open_.empty()) open_.back().size += size;
  }

  void Leaf(const YAML::Mark& mark, YAML::anchor_t anchor) {
    Seen(mark);
    CountOne(mark);
    Named(anchor, 1);
    AddToParent(1);
  }

  void Open(const YAML::Mark& mark, YAML::anchor_t anchor) {
    Seen(mark);
    CountOne(mark);
    if (open_.size() >= static_cast<size_t>(limits_.max_depth))
      throw YamlLimitExceeded{mark, Sprintf("nested deeper than %d levels", {limits_.max_depth})};
    open_.push_back({anchor, 1});
  }

  void Close() {
    if (open_.empty()) return;
    Frame done = open_.back();
    // Popped before AddToParent, which adds to the last open frame; otherwise the size would go to
    // the closing collection itself.
    open_.pop_back();
    Named(done.anchor, done.size);
    AddToParent(done.size);
  }

  PendingTextBuffer& buffer_;
  const YamlLimits& limits_;
  YAML::Mark last_mark_;
  size_t total_ = 0;
  std::vector<Frame> open_;
  std::vector<size_t> anchor_sizes_;  // by anchor number; 0 while still open
};

Error YamlRefusal(std::string_view what, const YAML::Mark& mark, const std::string& reason) {
  int line = mark.is_null() ? 1 : mark.line + 1;
  return MakeError(Sprintf("%s is not usable YAML: line %d: %s", {what, line, reason}));
}

}  // namespace

MaybeError CheckYamlLimits(const std::string& text, std::string_view what,
                           const YamlLimits& limits) {
  PendingTextBuffer buffer(text, limits.max_pending_bytes);
  std::istream input(&buffer);
  YamlLimitCounter counter(buffer, limits);
  try {
    YAML::Parser parser(input);
    parser.HandleNextDocument(counter);
  } catch (const YamlLimitExceeded& e) {
    return YamlRefusal(what, e.mark, e.reason);
  } catch (const YAML::Exception&) {
    // A syntax error: the tree reader reports it in its own words.
  }
  if (buffer.cut()) {
    return YamlRefusal(
        what, counter.last_mark(),
        Sprintf("more than %d KiB without a complete value", {limits.max_pending_bytes / 1024}));
  }
  return std::nullopt;
}

}  // namespace tq::plugin::commands
