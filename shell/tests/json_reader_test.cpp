/*
 * Checks that read_json turns JSON text into an nlohmann::json value or an error string, and that
 * read_json_events feeds parse events to a caller's SAX consumer under a chosen depth bound. The
 * depth limit is tested from both sides. Inputs the reader can't hold must come back as errors
 * whose text names the reason, never as exceptions.
 */
#include "peloryn/json_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace peloryn {
namespace {

using ::testing::HasSubstr;

// Builds depth opening brackets followed by as many closing ones, so nested(2) is "[[]]": empty
// arrays nested depth levels deep.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ReadJson, ReadsAnyValueUpToTheDepthBound) {
  // The expected value lists the keys in another order, so this passes only because parsed objects
  // compare by content and not by key order.
  EXPECT_EQ(read_json(R"({"v":1,"a":[true,null,"x",-2,1.5]})").value(),
            nlohmann::json::parse(R"({"a":[true,null,"x",-2,1.5],"v":1})"));
  // Exactly JSON_DEPTH_LIMIT levels must still parse, and its compact dump must round-trip to the
  // same text.
  const auto deepest = read_json(nested(JSON_DEPTH_LIMIT));
  ASSERT_TRUE(deepest) << deepest.error();
  EXPECT_EQ(deepest.value().dump(), nested(JSON_DEPTH_LIMIT));
}

TEST(ReadJson, AnythingTheReaderCantHoldIsAnErrorNotAThrow) {
  // Covers a number beyond double range (alone and inside an array), one level past the bound,
  // nesting far past it inside an object, a byte that is not valid UTF-8, trailing content after a
  // complete value, and empty input.
  const std::pair<std::string, const char*> cases[] = {
      {"1e400", "number overflow"},
      {R"({"a":[-1e400]})", "number overflow"},
      {nested(JSON_DEPTH_LIMIT + 1), "deeper than 64 levels"},
      {"{\"a\":" + nested(200000) + "}", "deeper than 64 levels"},
      {"\"\xff\"", "invalid string"},
      {"[1] 2", "parse error"},
      {"", "parse error"},
  };
  for (const auto& [text, reason] : cases) {
    // Cut to 40 characters so that the 200000-bracket case does not flood the failure output.
    SCOPED_TRACE(text.substr(0, 40));
    const auto read = read_json(text);
    ASSERT_FALSE(read);
    EXPECT_THAT(read.error(), HasSubstr(reason));
  }
}

// A consumer of events that refuses one: the parse stops there.
struct RefusesStrings : nlohmann::json_sax<nlohmann::json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  // Returning false here ends the parse at the first string, which is why the ["x"] case below
  // fails.
  bool string(string_t&) override { return false; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  // Refusing parse errors as well makes any malformed input end the parse with a failure.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }
};

// With JSON_ANY_DEPTH even 200000 levels pass, since this consumer keeps no stack. A bound of 2
// rejects three levels, and a refused event fails the read whatever the bound.
TEST(ReadJsonEvents, AnyDepthForAConsumerThatKeepsNoNesting) {
  RefusesStrings sax;
  EXPECT_TRUE(read_json_events(nested(200000), sax, JSON_ANY_DEPTH));
  EXPECT_FALSE(read_json_events(nested(3), sax, 2));
  EXPECT_FALSE(read_json_events(R"(["x"])", sax, JSON_ANY_DEPTH));
}

}  // namespace
}  // namespace peloryn
