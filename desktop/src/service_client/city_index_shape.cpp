// The city index's shape, checked on its text as it goes to the settings
// page: the walk stops at the first row the page can use, so that a good
// index costs a few values' reading, and builds nothing.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "service_client/service_client.h"

namespace peloryn {

namespace {

enum class Kind { text, number };

// Name, region, path, latitude, longitude, time zone, country.
constexpr std::array<Kind, 7> ROW_KINDS = {Kind::text,   Kind::text, Kind::text, Kind::number,
                                           Kind::number, Kind::text, Kind::text};

// Depth 1 is inside the index, depth 2 inside one of its values. Returning
// false ends the walk: at the first usable row, or when the index is no
// list.
class RowFinder : public nlohmann::json_sax<nlohmann::json> {
 public:
  bool found() const { return found_; }

  bool null() override { return value(std::nullopt); }
  bool boolean(bool) override { return value(std::nullopt); }
  bool number_integer(number_integer_t) override { return value(Kind::number); }
  bool number_unsigned(number_unsigned_t) override { return value(Kind::number); }
  bool number_float(number_float_t, const string_t&) override { return value(Kind::number); }
  bool string(string_t&) override { return value(Kind::text); }
  bool binary(binary_t&) override { return value(std::nullopt); }
  bool start_object(std::size_t) override { return open(false); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(true); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool value(std::optional<Kind> kind) {
    if (depth_ == 0) return false;
    if (depth_ == 2) take(kind);
    return true;
  }

  // The row's next place holds a value of this kind (none: another kind).
  void take(std::optional<Kind> kind) {
    if (!in_row_) return;
    if (place_ < ROW_KINDS.size() && kind != ROW_KINDS[place_]) usable_ = false;
    ++place_;
  }

  bool open(bool list) {
    if (depth_ == 0 && !list) return false;
    if (depth_ == 1) {
      in_row_ = list;
      place_ = 0;
      usable_ = true;
    } else if (depth_ == 2) {
      take(std::nullopt);
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 1 && in_row_ && usable_ && place_ >= ROW_KINDS.size()) {
      found_ = true;
      return false;
    }
    return true;
  }

  std::size_t depth_ = 0;
  bool in_row_ = false;
  std::size_t place_ = 0;
  bool usable_ = false;
  bool found_ = false;
};

}  // namespace

bool is_city_index_text(std::string_view text) {
  RowFinder finder;
  (void)nlohmann::json::sax_parse(text, &finder);
  return finder.found();
}

}  // namespace peloryn
