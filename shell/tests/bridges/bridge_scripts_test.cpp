// Both backends' page bridge scripts in a real JavaScript engine
// (JavaScriptCore) against stand-ins for their transports: the WebKit
// message handler whose postMessage answers with a promise, and the
// WebView2 message channel. Under wine no engine runs the Win32 one, so
// this is where it is run at all.

#include <jsc/jsc.h>

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "bridge_script.h"
#include "page_bridge_script.h"

namespace {

// jsc_context_new hands back an owned reference, so the deleter gives it up with g_object_unref.
struct ContextDeleter {
  void operator()(JSCContext* context) const { g_object_unref(context); }
};

// One page's script world. A script's promises settle before evaluate
// answers, as the engine runs its microtasks when the call ends.
class Page {
 public:
  // Each Page is a fresh JavaScriptCore context, so globals set by one test never reach another.
  Page() : context_(jsc_context_new()) {}

  // The script's completion value as text; a thrown exception fails the test.
  std::string run(const std::string& script) {
    // The length is passed explicitly rather than relying on a terminating zero.
    JSCValue* value =
        jsc_context_evaluate(context_.get(), script.c_str(), static_cast<gssize>(script.size()));
    // An exception becomes a non-fatal test failure and is cleared so later runs start clean; the
    // completion value is still converted and returned.
    if (JSCException* exception = jsc_context_get_exception(context_.get())) {
      ADD_FAILURE() << jsc_exception_get_message(exception) << "\nin: " << script;
      jsc_context_clear_exception(context_.get());
    }
    // The text is allocated by the engine and freed with g_free; a null text becomes an empty
    // string.
    char* text = jsc_value_to_string(value);
    std::string answer = text != nullptr ? text : "";
    g_free(text);
    g_object_unref(value);
    return answer;
  }

 private:
  std::unique_ptr<JSCContext, ContextDeleter> context_;
};

// A backend's bridge with its transport stood in for: the calls the page
// posted land in `posted` (their {command, args}), and the backend's
// answers and events are sent by the script snippets below.
struct Backend {
  const char* name;
  // Builds the script that defines the transport and the `posted` list; it runs before the bridge
  // script.
  std::string (*stand_in)();
  std::string (*bridge)(std::string_view label);
  // `call` is the index in posting order, so answer(1, ...) settles the second call the page made.
  std::string (*answer)(int call, const std::string& json);
  // The error argument is already a JavaScript expression, such as "'no service'", not raw text.
  std::string (*fail)(int call, const std::string& error_literal);
  std::string (*event)(const std::string& name, const std::string& payload_json);
};

// The window's key, which leads the text of every GTK call.
constexpr std::string_view GTK_KEY = "5ec2e7";

std::string gtk_bridge(std::string_view label) {
  return peloryn::shell::gtk::bridge_script(label, GTK_KEY);
}

std::string gtk_stand_in() {
  return R"JS(
    var window = globalThis;
    var posted = [];
    var replies = [];
    var bridgeKey = ')JS" +
         std::string(GTK_KEY) + R"JS(';
    window.webkit = { messageHandlers: { )JS" +
         std::string(peloryn::shell::gtk::BRIDGE_HANDLER) + R"JS(: {
      postMessage(text) {
        if (!text.startsWith(bridgeKey)) throw new Error('a call without the key');
        const call = JSON.parse(text.slice(bridgeKey.length));
        posted.push({ command: call.command, args: call.args });
        return new Promise((resolve) => replies.push(resolve));
      },
    } } };)JS";
}

// top is the window itself and the origin is the pages' origin, so the bridge installs; posted
// messages carry ids, and only a 'message' listener is kept for answers and events.
std::string win32_stand_in() {
  return R"JS(
    var window = globalThis;
    window.top = window;
    var location = { origin: 'https://app.peloryn.invalid' };
    var posted = [];
    var ids = [];
    var listener = null;
    window.chrome = { webview: {
      postMessage(text) {
        const call = JSON.parse(text);
        ids.push(call.id);
        posted.push({ command: call.command, args: call.args });
      },
      addEventListener(kind, handler) { if (kind === 'message') listener = handler; },
    } };)JS";
}

// Lets gtest print a parameter by its backend name instead of its bytes.
void PrintTo(const Backend& backend, std::ostream* out) { *out << backend.name; }

const Backend BACKENDS[] = {
    {"gtk", gtk_stand_in, gtk_bridge,
     [](int call, const std::string& json) {
       // For example answer(0, "1") gives "replies[0]('v' + JSON.stringify(1));", a reply text
       // marked 'v' for a value.
       return "replies[" + std::to_string(call) + "]('v' + JSON.stringify(" + json + "));";
     },
     [](int call, const std::string& error) {
       // The reply text starts with 'e', which the GTK bridge reads as an error.
       return "replies[" + std::to_string(call) + "]('e' + " + error + ");";
     },
     [](const std::string& name, const std::string& payload) {
       return peloryn::shell::gtk::event_delivery_script(name, payload);
     }},
    {"win32", win32_stand_in, peloryn::shell::win32::wv2::page_bridge_script,
     [](int call, const std::string& json) {
       // The answer carries the id the bridge put in the posted message, read back from `ids` by
       // posting index.
       return "listener({ data: { id: ids[" + std::to_string(call) + "], ok: true, value: " + json +
              " } });";
     },
     [](int call, const std::string& error) {
       return "listener({ data: { id: ids[" + std::to_string(call) +
              "], ok: false, error: " + error + " } });";
     },
     [](const std::string& name, const std::string& payload) {
       // The name is put between single quotes as it is, so it must contain no quote.
       return "listener({ data: { event: '" + name + "', payload: " + payload + " } });";
     }},
};

class BridgeScripts : public testing::TestWithParam<Backend> {
 protected:
  // The order matters: the transport must exist before the bridge script looks for it, and the
  // bridge is labelled "widget".
  void SetUp() override {
    page_.run(GetParam().stand_in());
    page_.run(GetParam().bridge("widget"));
    page_.run("var seen = []; var settled = [];");
  }
  Page page_;
};

TEST_P(BridgeScripts, CallsGoOutAsCommandsAndTheirAnswersSettleThem) {
  EXPECT_EQ(page_.run("__PELORYN__.window.label"), "widget");
  page_.run(R"JS(
    __PELORYN__.invoke('get_times', { month: '2026-12' }).then(
      (value) => settled.push(['ok', value]), (error) => settled.push(['error', error]));
    __PELORYN__.invoke('app_info').then(
      (value) => settled.push(['ok', value]), (error) => settled.push(['error', error]));)JS");
  EXPECT_EQ(page_.run("JSON.stringify(posted)"),
            R"([{"command":"get_times","args":{"month":"2026-12"}},)"
            R"({"command":"app_info","args":{}}])");
  // Answered out of order: each answer settles its own call.
  page_.run(GetParam().fail(1, "'no service'"));
  page_.run(GetParam().answer(0, R"({ days: [1, 2], name: 'Zürich' })"));
  EXPECT_EQ(page_.run("JSON.stringify(settled)"),
            R"([["error","no service"],["ok",{"days":[1,2],"name":"Zürich"}]])");
}

TEST_P(BridgeScripts, WindowOperationsAreCommandsOfTheirOwn) {
  page_.run("__PELORYN__.window.startDragging(); __PELORYN__.window.close();");
  EXPECT_EQ(page_.run("JSON.stringify(posted.map((call) => call.command))"),
            R"(["window:start_dragging","window:close"])");
}

TEST_P(BridgeScripts, ListenersGetTheirEventsUntilTheyStop) {
  page_.run(R"JS(
    var stop = null;
    __PELORYN__.listen('times-updated', (event) => seen.push(event)).then((s) => { stop = s; });
    __PELORYN__.listen('play-sound', (event) => seen.push(event));)JS");
  EXPECT_EQ(page_.run("JSON.stringify(posted)"),
            R"([{"command":"event:listen","args":{"event":"times-updated"}},)"
            R"({"command":"event:listen","args":{"event":"play-sound"}}])");
  // A listener counts once the native side took it.
  page_.run(GetParam().event("times-updated", "1"));
  EXPECT_EQ(page_.run("seen.length"), "0");
  page_.run(GetParam().answer(0, "null"));
  page_.run(GetParam().answer(1, "null"));
  page_.run(GetParam().event("times-updated", "2"));
  page_.run(GetParam().event("play-sound", R"({ "kind": "chime" })"));
  // No listener was registered for this name, so the event is dropped.
  page_.run(GetParam().event("update-available", "3"));
  EXPECT_EQ(page_.run("JSON.stringify(seen)"),
            R"([{"event":"times-updated","payload":2},)"
            R"({"event":"play-sound","payload":{"kind":"chime"}}])");
  // Calling stop twice posts a single unlisten, as posted.slice(2) holds one entry.
  page_.run("stop(); stop();");
  EXPECT_EQ(page_.run("JSON.stringify(posted.slice(2))"),
            R"([{"command":"event:unlisten","args":{"event":"times-updated"}}])");
  page_.run(GetParam().event("times-updated", "4"));
  EXPECT_EQ(page_.run("seen.length"), "2");
}

TEST_P(BridgeScripts, BadCallsAreRefusedInThePage) {
  // A cyclic object cannot be turned into JSON, so invoke rejects with a string; listen with a
  // non-function rejects with its message; neither posts anything.
  page_.run(R"JS(
    const cyclic = {}; cyclic.self = cyclic;
    __PELORYN__.invoke('save_settings', cyclic).catch((error) => settled.push(typeof error));
    __PELORYN__.listen('times-updated', 'not a function').catch((error) => settled.push(error));)JS");
  EXPECT_EQ(page_.run("JSON.stringify(settled)"),
            R"(["string","listen needs a handler function"])");
  EXPECT_EQ(page_.run("posted.length"), "0");
}

TEST_P(BridgeScripts, TheBridgeCannotBeReplaced) {
  // The assignment is wrapped in try because a frozen, non-writable global may throw instead of
  // silently refusing.
  page_.run("try { globalThis.__PELORYN__ = null; } catch (error) {}");
  EXPECT_EQ(page_.run("typeof __PELORYN__.invoke"), "function");
  EXPECT_EQ(page_.run("Object.isFrozen(__PELORYN__) && Object.isFrozen(__PELORYN__.window)"),
            "true");
}

// The name generator makes each instance end in its backend's name, gtk or win32.
INSTANTIATE_TEST_SUITE_P(Backends, BridgeScripts, testing::ValuesIn(BACKENDS),
                         [](const testing::TestParamInfo<Backend>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Each case breaks one condition, a foreign origin or a top that is not the window, in a fresh
// Page, and either one alone keeps the bridge out.
TEST(Win32BridgeScript, OnlyTopDocumentsOfThePagesOriginGetTheBridge) {
  for (const char* setting :
       {"location.origin = 'https://elsewhere.example';", "window.top = {};"}) {
    Page page;
    page.run(win32_stand_in());
    page.run(setting);
    page.run(peloryn::shell::win32::wv2::page_bridge_script("widget"));
    EXPECT_EQ(page.run("typeof globalThis.__PELORYN__"), "undefined") << setting;
  }
}

}  // namespace
