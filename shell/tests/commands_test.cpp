/*
 * Tests the helpers that commands use: readers of typed arguments from a call's JSON args, their
 * error texts, the not-found text, the event-name check, and responders that deliver at most one
 * answer. call_with puts every call under the command name fit_widget, so each error can be
 * checked for both the argument's and the command's name. make_responder's callback receives JSON
 * values and make_text_responder's receives JsonText; each responder test answers several times
 * and checks that only the first answer arrives, in the form its callback takes.
 */
#include "peloryn/shell/commands.h"

#include <gtest/gtest.h>

#include <functional>

#include "peloryn/shell/app.h"
#include "peloryn/shell/backend_support.h"

namespace peloryn::shell {
namespace {

using nlohmann::json;

CommandCall call_with(json args) {
  CommandCall call;
  call.name = "fit_widget";
  call.args = std::move(args);
  return call;
}

TEST(CommandArgs, ReadTypedValues) {
  const auto call = call_with({{"width", 320},
                               {"height", 12.5},
                               {"expanded", true},
                               {"focus", "city"},
                               {"settings", {{"lang", "fr"}}}});
  // An integer argument reads as a double: 320 becomes 320.0.
  EXPECT_EQ(number_arg(call, "width").value(), 320.0);
  EXPECT_EQ(number_arg(call, "height").value(), 12.5);
  EXPECT_TRUE(bool_arg(call, "expanded").value());
  EXPECT_EQ(string_arg(call, "focus").value(), "city");
  EXPECT_EQ(value_arg(call, "settings").value(), json({{"lang", "fr"}}));
  // The optional reader yields an engaged optional holding "city" when the argument is present.
  EXPECT_EQ(optional_string_arg(call, "focus").value(), "city");
}

TEST(CommandArgs, MissingAndIllTypedArgumentsNameTheArgumentAndTheCommand) {
  struct Case {
    json args;
    std::function<std::string(const CommandCall&)> read;
  };
  // A reader that wrongly succeeds gives an empty string, which then fails both name checks below.
  const auto error_of = [](auto result) { return result.ok() ? std::string() : result.error(); };
  // Cases in order: missing, null, text for a number, number for a boolean, boolean for text, args
  // an array instead of an object, and a number for optional text.
  const std::vector<Case> cases = {
      {json::object(), [&](const CommandCall& c) { return error_of(number_arg(c, "width")); }},
      {{{"width", nullptr}},
       [&](const CommandCall& c) { return error_of(number_arg(c, "width")); }},
      {{{"width", "320"}}, [&](const CommandCall& c) { return error_of(number_arg(c, "width")); }},
      {{{"width", 1}}, [&](const CommandCall& c) { return error_of(bool_arg(c, "width")); }},
      {{{"width", true}}, [&](const CommandCall& c) { return error_of(string_arg(c, "width")); }},
      {json::array(), [&](const CommandCall& c) { return error_of(value_arg(c, "width")); }},
      {{{"width", 5}},
       [&](const CommandCall& c) { return error_of(optional_string_arg(c, "width")); }},
  };
  for (const auto& test : cases) {
    const std::string error = test.read(call_with(test.args));
    // Both names must appear in backticks, for example `width` and `fit_widget`.
    EXPECT_NE(error.find("`width`"), std::string::npos) << test.args << ": " << error;
    EXPECT_NE(error.find("`fit_widget`"), std::string::npos) << test.args << ": " << error;
  }
}

TEST(CommandArgs, OptionalTextIsNoneWhenMissingOrNull) {
  // value() is the optional itself, so EXPECT_FALSE checks that it is empty for a missing or null
  // argument.
  EXPECT_FALSE(optional_string_arg(call_with(json::object()), "focus").value());
  EXPECT_FALSE(optional_string_arg(call_with({{"focus", nullptr}}), "focus").value());
}

TEST(CommandErrors, NotFoundNamesTheCommand) {
  EXPECT_EQ(command_not_found_error("get_time"), "Command get_time not found");
}

TEST(EventNames, LettersDigitsAndFourMarksOnly) {
  // The good names use only letters, digits and the marks '-', ':', '/' and '_'; the bad ones are
  // empty or hold a space, '.', a non-ASCII letter, a newline or '*'.
  for (const char* good : {"times-updated", "focus-section", "a", "ns:event/sub_1", "X9"}) {
    EXPECT_TRUE(is_valid_event_name(good)) << good;
    EXPECT_TRUE(check_event_name(good).ok()) << good;
  }
  for (const char* bad : {"", "times updated", "play.sound", "évent", "a\nb", "x*"}) {
    EXPECT_FALSE(is_valid_event_name(bad)) << bad;
    EXPECT_FALSE(check_event_name(bad).ok()) << bad;
  }
}

TEST(Responder, AnswersOnce) {
  std::vector<Result<json>> answers;
  auto responder = make_responder([&](Result<json> answer) { answers.push_back(answer); });
  // The first answer counts; the later reject and resolve reach no one.
  responder->resolve(json(1));
  responder->reject("late");
  responder->resolve(json(2));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), json(1));
}

TEST(Responder, ATextAnswerReachesAValueBackendAsItsValueAndOnce) {
  std::vector<Result<json>> answers;
  auto responder = make_responder([&](Result<json> answer) { answers.push_back(answer); });
  // The text is parsed into a value, so key order no longer matters: {"b":1,"a":[]} equals the
  // same object written with "a" first.
  responder->resolve_text(JsonText{R"([["Tokyo","Japan",35.685],{"b":1,"a":[]}])"});
  responder->resolve(json(2));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), json::parse(R"([["Tokyo","Japan",35.685],{"a":[],"b":1}])"));
}

TEST(Responder, ATextBackendGetsTextAsItIsAndValuesWrittenOnce) {
  struct Case {
    std::function<void(Responder&)> answer;
    std::string text;  // empty: an error
    std::string error;
  };
  const std::vector<Case> cases = {
      // Text goes as it came, spacing and key order included.
      {[](Responder& r) { r.resolve_text(JsonText{R"({ "z": 1, "a": [1, 2] })"}); },
       R"({ "z": 1, "a": [1, 2] })", ""},
      {[](Responder& r) {
         // A value given to a text responder is written in compact form, without spaces.
         r.resolve(json{{"version", "0.1.7"}, {"vibrancy", false}});
       },
       R"({"version":"0.1.7","vibrancy":false})", ""},
      {[](Responder& r) { r.resolve(json(nullptr)); }, "null", ""},
      // Invalid UTF-8 in a value is replaced, as every answer's always was.
      {[](Responder& r) { r.resolve(json(std::string("a\xff"))); }, "\"a\xef\xbf\xbd\"", ""},
      {[](Responder& r) { r.reject("month"); }, "", "month"},
  };
  for (const Case& c : cases) {
    std::vector<Result<JsonText>> answers;
    auto responder =
        make_text_responder([&](Result<JsonText> answer) { answers.push_back(answer); });
    c.answer(*responder);
    // One late answer of each kind follows the first, and none of them may be delivered.
    responder->resolve(json("late"));
    responder->resolve_text(JsonText{"\"late\""});
    responder->reject("late");
    ASSERT_EQ(answers.size(), 1u) << c.text;
    if (c.text.empty()) {
      ASSERT_FALSE(answers[0].ok());
      EXPECT_EQ(answers[0].error(), c.error);
    } else {
      ASSERT_TRUE(answers[0].ok()) << answers[0].error();
      EXPECT_EQ(answers[0].value().text, c.text);
    }
  }
}

}  // namespace
}  // namespace peloryn::shell
