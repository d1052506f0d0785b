// A quick check of JSON text that a command hands to a page as it is: it
// passes only text that every JSON reader here reads alike (the service
// client's and the page's), without building anything. What it does not
// pass takes the full reader's path.

#include <charconv>
#include <cmath>
#include <cstdint>

#include "peloryn/json_reader.h"
#include "service_client/service_client.h"

namespace peloryn {

namespace {

// The shared reader's bound: deeper text is left to it, so that both
// paths refuse the same documents.
constexpr std::size_t MAX_DEPTH = JSON_DEPTH_LIMIT;
// Integer digits that no double can overflow; longer numbers are read.
constexpr std::size_t SAFE_INTEGER_DIGITS = 300;

// Walks the text once with a cursor p_ that never passes end_, descending recursively through
// JSON's grammar. Each method consumes what it accepts and returns false at the first byte it
// cannot take, leaving p_ where it stopped.
class Checker {
 public:
  explicit Checker(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // Only whitespace may surround the single value, so "1 2" fails because p_ != end_ after the
  // first value.
  bool document() {
    skip_space();
    if (!value(0)) return false;
    skip_space();
    return p_ == end_;
  }

 private:
  bool at(char c) const { return p_ < end_ && *p_ == c; }

  // Only JSON's four whitespace bytes are skipped; form feed or vertical tab ends the skip and
  // then fails the grammar.
  void skip_space() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // The remaining length is checked before comparing, so a truncated "tru" at the end never reads
  // past end_.
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  // depth counts the enclosing containers and rises only on '{' or '['. Any other first byte goes
  // to number(), which rejects what is not a number.
  bool value(std::size_t depth) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string();
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  bool array(std::size_t depth) {
    // The top-level container is at depth 1, so a container at depth MAX_DEPTH + 1 fails and the
    // text goes to the full reader.
    if (depth > MAX_DEPTH) return false;
    ++p_;
    skip_space();
    if (at(']')) {
      ++p_;
      return true;
    }
    // After each value only ',' or ']' may follow; a trailing comma as in [1,] fails because
    // number() rejects ']'.
    for (;;) {
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at(']')) {
        ++p_;
        return true;
      }
      if (!at(',')) return false;
      ++p_;
    }
  }

  bool object(std::size_t depth) {
    if (depth > MAX_DEPTH) return false;
    ++p_;
    skip_space();
    if (at('}')) {
      ++p_;
      return true;
    }
    for (;;) {
      skip_space();
      // Keys must be strings; duplicate keys are not looked for.
      if (!at('"') || !string()) return false;
      skip_space();
      if (!at(':')) return false;
      ++p_;
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (at('}')) {
        ++p_;
        return true;
      }
      if (!at(',')) return false;
      ++p_;
    }
  }

  bool digits() {
    const char* start = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    return p_ != start;
  }

  // The leading digit is 0 or 1–9, so in "01" only "0" is taken and the enclosing container or
  // document then fails on '1'.
  bool number() {
    const char* start = p_;
    if (at('-')) ++p_;
    const char* integer = p_;
    if (at('0')) {
      ++p_;
    } else if (!(p_ < end_ && *p_ >= '1' && *p_ <= '9') || !digits()) {
      return false;
    }
    const std::size_t integer_digits = static_cast<std::size_t>(p_ - integer);
    if (at('.')) {
      ++p_;
      if (!digits()) return false;
    }
    bool exponent = false;
    if (at('e') || at('E')) {
      exponent = true;
      ++p_;
      if (at('+') || at('-')) ++p_;
      if (!digits()) return false;
    }
    // With no exponent and at most 300 integer digits the value fits a double, so it passes
    // without conversion. Anything else must convert as a whole span to a finite double, so 1e400
    // fails.
    if (!exponent && integer_digits <= SAFE_INTEGER_DIGITS) return true;
    double read = 0;
    const auto [stop, error] = std::from_chars(start, p_, read);
    return error == std::errc() && stop == p_ && std::isfinite(read);
  }

  // Reads exactly four hex digits, high nibble first, so "00e9" gives 0xE9.
  bool hex4(std::uint32_t& code) {
    if (end_ - p_ < 4) return false;
    code = 0;
    for (int i = 0; i < 4; ++i, ++p_) {
      const char c = *p_;
      code <<= 4;
      if (c >= '0' && c <= '9') {
        code |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        code |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        code |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  // After the backslash; a surrogate must come as a whole pair.
  bool escape() {
    if (p_ == end_) return false;
    const char c = *p_++;
    if (c != 'u')
      return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
             c == 't';
    std::uint32_t code = 0;
    if (!hex4(code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return false;
    if (code < 0xD800 || code > 0xDBFF) return true;
    if (!literal("\\u") || !hex4(code)) return false;
    return code >= 0xDC00 && code <= 0xDFFF;
  }

  // One well-formed UTF-8 sequence of two to four bytes (no overlong form,
  // no surrogate, nothing above U+10FFFF).
  bool utf8_sequence() {
    // byte() itself does no bounds check. Reading index 0 is in range because string() has checked
    // that p_ != end_, and continuation() checks p_ + i < end_ before it reads.
    const auto byte = [this](std::ptrdiff_t i) { return static_cast<unsigned char>(p_[i]); };
    const auto continuation = [&](std::ptrdiff_t i) {
      return p_ + i < end_ && (byte(i) & 0xC0) == 0x80;
    };
    const unsigned char lead = byte(0);
    // Leads C0 and C1 could only form overlong two-byte forms, so the range starts at C2.
    if (lead >= 0xC2 && lead <= 0xDF) {
      if (!continuation(1)) return false;
      p_ += 2;
      return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
      if (!continuation(1) || !continuation(2)) return false;
      const unsigned char second = byte(1);
      // E0 with a second byte below A0 is overlong, and ED with a second byte above 9F encodes
      // U+D800–U+DFFF.
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F)) return false;
      p_ += 3;
      return true;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
      if (!continuation(1) || !continuation(2) || !continuation(3)) return false;
      const unsigned char second = byte(1);
      // F0 with a second byte below 90 is overlong, and F4 with a second byte above 8F exceeds
      // U+10FFFF. Leads F5 and up fall through to false.
      if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) return false;
      p_ += 4;
      return true;
    }
    return false;
  }

  bool string() {
    ++p_;
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      // Raw control bytes must be escaped in JSON, so an unescaped tab or newline inside a string
      // fails.
      if (c < 0x20) return false;
      if (c == '\\') {
        ++p_;
        if (!escape()) return false;
      } else if (c < 0x80) {
        ++p_;
      } else if (!utf8_sequence()) {
        return false;
      }
    }
  }

  const char* p_;
  const char* end_;
};

}  // namespace

// Each call builds a new Checker, so no state carries over between texts.
bool is_plain_json_text(std::string_view text) { return Checker(text).document(); }

}  // namespace peloryn
