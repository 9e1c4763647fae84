/*
 * Builds a JsonNode tree from the events of nlohmann's SAX parser. The parser pulls bytes through
 * TrackingIterator, which moves the shared PositionTracker on; TreeBuilder reads that tracker at
 * each event to stamp where a value or key ended. Containers still being read wait on a stack, and
 * a finished value goes into the one on top or becomes the root. The tracker must outlive both the
 * iterators and the builder.
 */
#include "common/json_text_parser.h"

#include "common/utf8_text.h"

#include <fmt/format.h>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::common {
namespace {

// Follows the bytes the JSON lexer has taken, so every value knows where it
// ended in the text.
struct PositionTracker {
  TextPosition position;
  // The position before the last byte is kept whole, because stepping back over a newline cannot
  // be done by taking one from the column.
  TextPosition before_last;
  char last = '\0';

  void take(char c) {
    last = c;
    before_last = position;
    if (c == '\n') {
      ++position.line;
      position.column = 0;
    } else {
      // Counts bytes, not characters: a two-byte UTF-8 character moves the column by two.
      ++position.column;
    }
  }
};

// An input iterator over the text that reports every byte it passes on.
class TrackingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Copies share the tracker, so the count holds as long as the text is walked once.
  TrackingIterator(const char* at, PositionTracker* tracker) : at_(at), tracker_(tracker) {}
  reference operator*() const { return *at_; }
  TrackingIterator& operator++() {
    // Reported before the pointer moves, while at_ still points at the byte being passed. Reading
    // through operator* counts nothing.
    tracker_->take(*at_);
    ++at_;
    return *this;
  }
  TrackingIterator operator++(int) {
    TrackingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const TrackingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  PositionTracker* tracker_;
};

// Each event answers true to go on or false to stop the parser.
class TreeBuilder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit TreeBuilder(const PositionTracker& tracker) : tracker_(tracker) {}

  bool null() override { return scalar(nullptr); }
  bool boolean(bool value) override { return scalar(value); }
  bool number_integer(number_integer_t value) override { return number(value); }
  bool number_unsigned(number_unsigned_t value) override { return number(value); }
  bool number_float(number_float_t value, const string_t&) override { return number(value); }
  bool string(string_t& value) override { return scalar(std::move(value)); }
  bool binary(binary_t&) override { return fail("binary values are not JSON"); }

  bool start_object(std::size_t) override { return open(JsonNode::Kind::kObject); }
  bool key(string_t& key) override {
    // The member is added with a null value that attach fills in later. The closing quote is the
    // last byte taken here, so the position is the key's end.
    open_.back().members.push_back(JsonMember{std::move(key), tracker_.position, {}});
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(JsonNode::Kind::kArray); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // nlohmann's text is "[json.exception...] parse error at line L, column C: <what>";
    // keep <what> and put our own position after it. The last token it quotes
    // may hold invalid UTF-8, which must not reach a log line or an answer.
    std::string what = error.what();
    const auto colon = what.find(": ");
    if (colon != std::string::npos) what.erase(0, colon + 2);
    return fail(utf8_lossy(what));
  }

  std::optional<JsonNode> take_root() { return std::move(root_); }
  const std::optional<JsonReadError>& failure() const { return failure_; }

 private:
  // Keeps the first failure and returns false, so an event can return its result directly.
  bool fail(std::string message) {
    if (!failure_) failure_ = JsonReadError{std::move(message), tracker_.position};
    return false;
  }

  // The lexer reads one byte past a number unless the text ends there.
  TextPosition number_end() const {
    // In "12," the comma is already taken: position is column 3 and before_last is column 2, the
    // true end. If the text stops after "12", the last byte is a digit and position itself is
    // right.
    const bool read_past = tracker_.last < '0' || tracker_.last > '9';
    return read_past ? tracker_.before_last : tracker_.position;
  }

  template <typename T>
  bool number(T value) {
    JsonNode node;
    node.scalar = value;
    node.end = number_end();
    return attach(std::move(node));
  }

  template <typename T>
  bool scalar(T&& value) {
    JsonNode node;
    node.scalar = std::forward<T>(value);
    // Strings and literals end on their own last byte, so no step back is needed as for numbers.
    node.end = tracker_.position;
    return attach(std::move(node));
  }

  bool open(JsonNode::Kind kind) {
    // Checked before the push: 128 containers may be open at once, and the 129th is refused.
    if (open_.size() >= kMaxJsonDepth) return fail("recursion limit exceeded");
    JsonNode node;
    node.kind = kind;
    open_.push_back(std::move(node));
    return true;
  }

  bool close() {
    JsonNode node = std::move(open_.back());
    // Popped before attaching, so that attach finds the parent on top and not the node itself.
    open_.pop_back();
    node.end = tracker_.position;
    return attach(std::move(node));
  }

  // For [1,{"a":2}] the 1 joins the array's elements, 2 fills the member that key() just added,
  // and closing the object appends it to the array.
  bool attach(JsonNode node) {
    if (open_.empty()) {
      root_ = std::move(node);
    } else if (open_.back().is_object()) {
      open_.back().members.back().value = std::move(node);
    } else {
      open_.back().elements.push_back(std::move(node));
    }
    return true;
  }

  const PositionTracker& tracker_;
  std::vector<JsonNode> open_;
  std::optional<JsonNode> root_;
  std::optional<JsonReadError> failure_;
};

}  // namespace

Expected<JsonNode, JsonReadError> parse_json_text(std::string_view text) {
  PositionTracker tracker;
  TreeBuilder builder(tracker);
  const TrackingIterator first(text.data(), &tracker);
  const TrackingIterator last(text.data() + text.size(), &tracker);
  const bool parsed = nlohmann::json::sax_parse(first, last, &builder);
  // The builder's own failure is preferred, as it holds the message and position; the general text
  // covers a parser that stopped without one.
  if (!parsed || builder.failure()) {
    if (builder.failure()) return unexpected(*builder.failure());
    return unexpected(JsonReadError{"unreadable JSON", tracker.position});
  }
  auto root = builder.take_root();
  if (!root) return unexpected(JsonReadError{"EOF while parsing a value", tracker.position});
  return std::move(*root);
}

}  // namespace sorvane::common
