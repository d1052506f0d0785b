// The desktop backend under Xvfb with a session bus and a notification
// daemon (scripts/test.d/70-gtk.sh): real GTK windows, WebKit pages served
// from the asset scheme, the bridge, and the desktop services.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#undef Status  // Xlib's macro would take the result type's name

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <optional>
#include <string_view>

#include <sys/resource.h>
#include <unistd.h>

#include "ascii_json.h"
#include "asset_scheme.h"
#include "autostart.h"
#include "config/app_config.h"
#include "harness.h"
#include "peloryn/shell/commands.h"
#include "process.h"
#include "rendering.h"

namespace peloryn::shell::gtk::test {
namespace {

using nlohmann::json;

// A missing window records a failure but still returns null, so callers can assert on it
// themselves.
std::shared_ptr<WebWindow> widget() {
  auto window = app().web_window("widget");
  EXPECT_NE(window, nullptr);
  return window;
}

// A failed evaluation records the script and its error and returns a null value, so the test goes
// on.
json eval_ok(WebWindow& window, const std::string& body) {
  auto result = page_eval(window, body);
  EXPECT_TRUE(result) << body << ": " << (result ? "" : result.error());
  return result ? result.value() : json();
}

// GDK_SCALE unset, zero, negative or not a number gives 1; "2" gives 2.
int expected_scale() {
  const char* value = std::getenv("GDK_SCALE");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 1;
}

// Windows made with this are hidden unless asked otherwise.
WindowDefinition page_window(std::string label, std::string page, bool visible = false) {
  WindowDefinition definition;
  definition.label = std::move(label);
  definition.page = std::move(page);
  definition.visible = visible;
  return definition;
}

MenuEntry entry(MenuEntry::Kind kind, std::string id, std::string label, bool checked = false,
                std::vector<MenuEntry> children = {}) {
  MenuEntry made;
  made.kind = kind;
  made.id = std::move(id);
  made.label = std::move(label);
  made.checked = checked;
  made.children = std::move(children);
  return made;
}

// Runs the work on another thread while the main loop keeps turning, as
// the program's workers call the shell.
void off_main_thread(const std::function<void()>& work) {
  // The flag is atomic because the worker writes it while the main thread reads it.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    work();
    done = true;
  });
  // spin_until keeps the main loop turning, so work the worker carries to the main thread can be
  // answered while we wait.
  const bool finished = spin_until([&] { return done.load(); });
  // The worker is joined whether or not the wait finished in time.
  worker.join();
  EXPECT_TRUE(finished);
}

std::string read_file(const std::filesystem::path& path) {
  // Read in binary, whole; a file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Gtk : public ::testing::Test {
 protected:
  // Every test of this fixture needs the widget window with its test page loaded.
  void SetUp() override {
    ASSERT_NE(widget(), nullptr);
    ASSERT_TRUE(wait_for_test_page(*widget())) << "the widget's test page did not load";
  }
};

// --- policy and desktop-entry forms (no display needed) -------------------

TEST(PolicyWithBlobMedia, AddsBlobToMediaSourcesOnce) {
  // Cases: blob added to an existing media-src, left alone when already there, media-src appended
  // when missing without doubling a trailing ';', an empty policy, and x-media-src not taken for
  // media-src.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"default-src 'self'; media-src 'self'; connect-src 'self'",
       "default-src 'self'; media-src 'self' blob:; connect-src 'self'"},
      {"media-src 'self'", "media-src 'self' blob:"},
      {"media-src 'self' blob:; font-src 'self'", "media-src 'self' blob:; font-src 'self'"},
      {"default-src 'self'", "default-src 'self'; media-src 'self' blob:"},
      {"default-src 'self';", "default-src 'self'; media-src 'self' blob:"},
      {"", "media-src 'self' blob:"},
      {"x-media-src 'self'", "x-media-src 'self'; media-src 'self' blob:"},
  };
  for (const auto& [policy, expected] : cases) {
    EXPECT_EQ(policy_with_blob_media(policy), expected) << policy;
  }
}

TEST(AsciiJson, TheSameValueInAsciiText) {
  const std::vector<std::string> cases = {
      R"([["Tokyo","Japan",35.685]])",
      "[\"Z\xc3\xbcrich\",\"\xd8\xa7\xd9\x84\xd9\x82\xd8\xa7\xd9\x87\xd8\xb1\xd8\xa9\"]",
      "{\"\xe0\xa4\x85\":\"\xf0\x9f\x98\x80 \\u00e9\"}",  // a key, an emoji, an escape kept
      "\"\xef\xbf\xbd\xe2\x82\xac\"",
  };
  for (const std::string& text : cases) {
    const std::string ascii = ascii_json(text);
    EXPECT_TRUE(is_ascii(ascii)) << ascii;
    EXPECT_EQ(json::parse(ascii), json::parse(text)) << ascii;
  }
  EXPECT_EQ(ascii_json("[\"\xf0\x9f\x98\x80\"]"), "[\"\\ud83d\\ude00\"]");
  EXPECT_EQ(ascii_json("\"a\xff"
                       "b\""),
            "\"a\\ufffdb\"");
  EXPECT_TRUE(is_ascii(R"({"a":[1,2]})"));
  EXPECT_FALSE(is_ascii("\"\xc3\xa9\""));
}

TEST(DesktopExecLine, QuotesWhereTheEntryRulesAsk) {
  // A space calls for quotes; inside them '"', '$', '`' and '\' each get a backslash, and '%' is
  // doubled even without quotes.
  EXPECT_EQ(desktop_exec_line({"/usr/bin/peloryn", "--autostart"}), "/usr/bin/peloryn --autostart");
  EXPECT_EQ(desktop_exec_line({"/opt/my apps/peloryn", "--autostart"}),
            "\"/opt/my apps/peloryn\" --autostart");
  EXPECT_EQ(desktop_exec_line({"/tmp/a\"b$c`d\\e"}), "\"/tmp/a\\\"b\\$c\\`d\\\\e\"");
  EXPECT_EQ(desktop_exec_line({"/tmp/100%/p"}), "/tmp/100%%/p");
}

TEST(SoftwareGl, OnlyWithoutAUsableRenderNodeOrWhenMesaIsToldSo) {
  // The folder name carries the process id, so parallel runs don't share it.
  const auto dir =
      std::filesystem::temp_directory_path() / ("peloryn-dri-" + std::to_string(::getpid()));
  const auto with_node = dir / "gpu";
  const auto card_only = dir / "card";
  std::filesystem::create_directories(with_node);
  std::filesystem::create_directories(card_only);
  // with_node has a render node and a card, card_only has just a card, and dir/"none" does not
  // exist.
  std::ofstream(with_node / "renderD128").put('\0');
  std::ofstream(with_node / "card0").put('\0');
  std::ofstream(card_only / "card0").put('\0');
  struct Case {
    std::optional<std::string_view> env;
    std::filesystem::path dri;
    bool software;
  };
  // With a render node, unset, "0", "false" and "" keep hardware GL while "1" and "true" force
  // software; without a render node software GL is always chosen.
  const std::vector<Case> cases = {
      {std::nullopt, with_node, false}, {"0", with_node, false},
      {"false", with_node, false},      {"", with_node, false},
      {"1", with_node, true},           {"true", with_node, true},
      {std::nullopt, card_only, true},  {std::nullopt, dir / "none", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(software_gl_only(c.env, c.dri), c.software)
        << (c.env ? std::string(*c.env) : "unset") << " " << c.dri;
  }
  std::filesystem::remove_all(dir);
}

// --- start and the asset scheme ---------------------------------------------

TEST_F(Gtk, ConfiguredWindowsExistBeforeTheSetupHookOnTheMainThread) {
  // observed() holds what the setup hook recorded when the app was built in main.
  EXPECT_TRUE(observed().setup_ran);
  EXPECT_TRUE(observed().setup_saw_widget);
  EXPECT_TRUE(observed().setup_on_main_thread);
}

TEST_F(Gtk, AssetSchemeServesContentTypesAndThePolicyHeader) {
  // The page fetches each path relative to its own origin; '/missing.txt' is no asset.
  const json answer = eval_ok(*widget(), R"JS(
    const out = {};
    for (const path of ['/index.html', '/js/test-page.js', '/sounds/chime.wav',
                        '/sounds/adhan-sunni.ogg', '/i18n/en.json', '/css/fonts.css', '/missing.txt']) {
      const response = await fetch(path);
      out[path] = { status: response.status, type: response.headers.get('content-type'),
                    policy: response.headers.get('content-security-policy'),
                    size: (await response.arrayBuffer()).byteLength };
    }
    return out;)JS");
  // The expected policy is the test policy with blob: added to media sources.
  const std::string policy = policy_with_blob_media(test_policy());
  const std::vector<std::pair<std::string, std::string>> types = {
      {"/index.html", "text/html"},          {"/js/test-page.js", "text/javascript"},
      {"/sounds/chime.wav", "audio/wav"},    {"/sounds/adhan-sunni.ogg", "audio/ogg"},
      {"/i18n/en.json", "application/json"}, {"/css/fonts.css", "text/css"}};
  for (const auto& [path, type] : types) {
    ASSERT_TRUE(answer.contains(path)) << path;
    EXPECT_EQ(answer[path]["status"], 200) << path;
    EXPECT_EQ(answer[path]["type"], type) << path;
    EXPECT_EQ(answer[path]["policy"], policy) << path;
    EXPECT_GT(answer[path]["size"].get<int>(), 0) << path;
  }
  EXPECT_EQ(answer["/missing.txt"]["status"], 404);
  EXPECT_NE(policy.find("media-src 'self' blob:"), std::string::npos);
  // The policy blocked the page's inline script; the module ran.
  EXPECT_EQ(eval_ok(*widget(), "return typeof window.inlineScriptRan;"), "undefined");
  // An injected base element moves none of the page's relative addresses.
  EXPECT_EQ(eval_ok(*widget(), R"JS(
    const base = document.createElement('base');
    base.href = 'https://elsewhere.example/';
    document.head.append(base);
    const address = new URL('img/x.png', document.baseURI).href;
    base.remove();
    return address;)JS"),
            json("peloryn://localhost/img/x.png"));
  EXPECT_EQ(eval_ok(*widget(), "return location.href;"), "peloryn://localhost/index.html");
}

// --- the bridge -----------------------------------------------------------

TEST_F(Gtk, BridgeIsDefinedBeforePageScriptsAndFrozen) {
  // Beyond frozen objects, the global's descriptor must be non-writable and non-configurable, and
  // both reassignments are tried first.
  const json shape = eval_ok(*widget(), R"JS(
    const b = globalThis.__PELORYN__;
    const descriptor = Object.getOwnPropertyDescriptor(globalThis, '__PELORYN__');
    try { globalThis.__PELORYN__ = null; } catch (e) {}
    try { b.invoke = null; } catch (e) {}
    return { atStart: window.testPage.bridgeAtStart, label: window.testPage.label,
             frozen: Object.isFrozen(b), windowFrozen: Object.isFrozen(b.window),
             writable: descriptor.writable, configurable: descriptor.configurable,
             same: globalThis.__PELORYN__ === b, invoke: typeof b.invoke, listen: typeof b.listen,
             drag: typeof b.window.startDragging, close: typeof b.window.close };)JS");
  EXPECT_EQ(shape, json({{"atStart", "object"},
                         {"label", "widget"},
                         {"frozen", true},
                         {"windowFrozen", true},
                         {"writable", false},
                         {"configurable", false},
                         {"same", true},
                         {"invoke", "function"},
                         {"listen", "function"},
                         {"drag", "function"},
                         {"close", "function"}}));
}

TEST_F(Gtk, CommandsRoundTripWithValuesAndErrorTexts) {
  // Cleared so the counts below are this test's calls only.
  observed().calls.clear();
  observed().calls_on_main_thread.clear();
  const json answers = eval_ok(*widget(), R"JS(
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error, type: typeof error }));
    return {
      echo: await settle(__PELORYN__.invoke('echo', { month: '2026-03', n: 2, s: 'ü' })),
      later: await settle(__PELORYN__.invoke('echo_later', { big: [1, 2, 3] })),
      noArgs: await settle(__PELORYN__.invoke('echo')),
      fail: await settle(__PELORYN__.invoke('fail', {})),
      unknown: await settle(__PELORYN__.invoke('no_such_command', {})),
      unknownShell: await settle(__PELORYN__.invoke('window:fly', {})),
    };)JS");
  EXPECT_EQ(answers["echo"], json({{"value", {{"month", "2026-03"}, {"n", 2}, {"s", "ü"}}}}));
  EXPECT_EQ(answers["later"], json({{"value", {{"big", {1, 2, 3}}}}}));
  EXPECT_EQ(answers["noArgs"], json({{"value", json::object()}}));
  EXPECT_EQ(answers["fail"], json({{"error", "month"}, {"type", "string"}}));
  EXPECT_EQ(answers["unknown"],
            json({{"error", command_not_found_error("no_such_command")}, {"type", "string"}}));
  EXPECT_EQ(answers["unknownShell"],
            json({{"error", command_not_found_error("window:fly")}, {"type", "string"}}));
  // Four calls reach the commands: echo, echo_later, echo without args and fail; the two unknown
  // names are answered without being recorded.
  ASSERT_EQ(observed().calls.size(), 4u);
  for (std::size_t i = 0; i < observed().calls.size(); ++i) {
    EXPECT_EQ(observed().calls[i].window_label, "widget");
    EXPECT_TRUE(observed().calls_on_main_thread[i]);
  }
}

TEST_F(Gtk, EventsReachThePagesOfTheirTarget) {
  auto other = app().create_window(page_window("other", "index.html"));
  ASSERT_TRUE(other) << other.error();
  auto other_window = app().web_window("other");
  ASSERT_TRUE(spin_until([&] {
    auto loaded = page_eval(*other_window, "return window.testPage?.loaded === true;");
    return loaded && loaded.value() == true;
  }));
  // Empties the widget page's record so only this test's events are counted.
  eval_ok(*widget(), "window.testPage.received.length = 0; return null;");

  ASSERT_TRUE(app().emit("ping", json{{"n", 1}}));
  ASSERT_TRUE(app().emit_to("widget", "ping", "only-widget"));
  off_main_thread([] { (void)app().emit_to("widget", "ping", json::array({"from", "worker"})); });
  // A name with a space and an empty name are refused and sent nowhere.
  EXPECT_FALSE(app().emit("bad name", nullptr));
  EXPECT_FALSE(app().emit_to("widget", "", nullptr));

  ASSERT_TRUE(spin_until([&] {
    auto count = page_eval(*widget(), "return window.testPage.received.length;");
    // Exactly three arrive: the broadcast, the targeted one and the worker's.
    return count && count.value() == 3;
  }));
  // The worker's event is expected last, after both main-thread emits.
  EXPECT_EQ(
      eval_ok(*widget(), "return window.testPage.received;"),
      json::parse(R"([{"event":"ping","payload":{"n":1}},{"event":"ping","payload":"only-widget"},
                            {"event":"ping","payload":["from","worker"]}])"));

  // Unlistened, the page gets nothing more.
  eval_ok(*widget(), "window.testPage.unlisten(); return null;");
  ASSERT_TRUE(app().emit_to("widget", "ping", 4));
  // An event that must not arrive can only be waited out, here for 200 ms.
  spin_for(std::chrono::milliseconds(200));
  EXPECT_EQ(eval_ok(*widget(), "return window.testPage.received.length;"), 3);
  ASSERT_TRUE(other.value()->close());
  ASSERT_TRUE(spin_until([] { return app().window("other") == nullptr; }));
}

// Many slow commands at once, finishing on the task workers in any order,
// some never answered: each page call gets its own answer, and every reply
// is let go on the main thread (a reply touched elsewhere ends the program).
TEST_F(Gtk, ManyConcurrentSlowCommandsAnswerOnTheMainThreadOnly) {
  observed().calls.clear();
  observed().calls_on_main_thread.clear();
  // Of 400 calls, 40 (i % 10 == 9) are never answered; the rest alternate slow_text and slow_echo,
  // with ms = (i * 7) % 23, so i = 3 waits 21 ms and i = 4 only 5 ms and they finish out of order.
  const json answers = eval_ok(*widget(), R"JS(
    const calls = [];
    for (let i = 0; i < 400; i += 1) {
      const ms = (i * 7) % 23;
      if (i % 10 === 9) {
        calls.push(__PELORYN__.invoke('never_answered', { ms }).then(() => 'answered', () => 'dropped'));
      } else if (i % 3 === 0) {
        calls.push(__PELORYN__.invoke('slow_text', { ms, text: `{"i":${i},"row":["é",${i}.5]}` }));
      } else {
        calls.push(__PELORYN__.invoke('slow_echo', { i, ms }));
      }
    }
    return Promise.all(calls);)JS");
  ASSERT_TRUE(answers.is_array());
  ASSERT_EQ(answers.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    const int ms = (i * 7) % 23;
    if (i % 10 == 9) {
      // A call that is never answered is rejected, which the page maps to 'dropped'.
      EXPECT_EQ(answers[i], "dropped") << i;
    } else if (i % 3 == 0) {
      // For i = 3 the text {"i":3,"row":["é",3.5]} comes back parsed into this value.
      EXPECT_EQ(answers[i], json({{"i", i}, {"row", {"\u00e9", i + 0.5}}})) << i;
    } else {
      EXPECT_EQ(answers[i], json({{"i", i}, {"ms", ms}})) << i;
    }
  }
  // All 400 reach the commands, the never-answered ones included.
  EXPECT_EQ(observed().calls.size(), 400u);
  // Every kept reply must be let go once all answers are in.
  ASSERT_TRUE(spin_until([] { return app().pending_replies().size() == 0; }))
      << app().pending_replies().size() << " replies are still kept";
}

// --- where pages come from -------------------------------------------------------

TEST_F(Gtk, TheViewsTakeNoDrops) {
  for (const char* label : {"widget"}) {
    auto window = app().web_window(label);
    ASSERT_NE(window, nullptr);
    // Neither a target list nor GTK's drag-destination data is on the view, so nothing dropped on
    // it is taken.
    EXPECT_EQ(gtk_drag_dest_get_target_list(GTK_WIDGET(window->web_view())), nullptr) << label;
    EXPECT_EQ(g_object_get_data(G_OBJECT(window->web_view()), "gtk-drag-dest"), nullptr) << label;
  }
}

// Were a document of another origin shown in a window anyway (here the
// window's refusal of other origins is held off to put it there), it gets
// no bridge, and its calls straight to the message handler are refused.
TEST_F(Gtk, ADocumentOfAnotherOriginGetsNoBridgeAndItsCallsAreRefused) {
  auto created = app().create_window(page_window("elsewhere", "index.html"));
  ASSERT_TRUE(created) << created.error();
  auto window = app().web_window("elsewhere");
  ASSERT_TRUE(spin_until([&] {
    auto loaded = page_eval(*window, "return window.testPage?.loaded === true;");
    return loaded && loaded.value() == true;
  }));
  WebKitWebView* view = window->web_view();
  // Blocks every handler connected with the window as its data, which holds off its refusal of
  // other origins; at least one must be blocked.
  const guint blocked = g_signal_handlers_block_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr,
                                                        nullptr, window.get());
  ASSERT_GE(blocked, 1u);
  observed().calls.clear();
  const char* foreign = "http://127.0.0.1:9/elsewhere.html";
  // The own page's load is over first, so that nothing of it replaces the
  // foreign document.
  ASSERT_TRUE(spin_until([&] { return !webkit_web_view_is_loading(view); }));
  // Asked only once the foreign document is in: an evaluation sent while
  // the engine changes its web process for the other origin may never end.
  static int finished = 0;
  // The counter is static because the callback, turned into a plain function pointer by unary +,
  // can capture nothing.
  finished = 0;
  const gulong watch = g_signal_connect(
      view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED) ++finished;
      }),
      nullptr);
  // The HTML is given inline; its base address makes it a document of the foreign origin.
  webkit_web_view_load_html(view, "<!doctype html><title>elsewhere</title><p>elsewhere</p>",
                            foreign);
  const bool loaded = spin_until([] { return finished > 0; });
  g_signal_handler_disconnect(view, watch);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(eval_ok(*window, "return location.href;"), foreign);
  // Posts go straight to the handler; its answer text begins with 'e' for an error.
  const json seen = eval_ok(*window, R"JS(
    const handler = window.webkit?.messageHandlers?.peloryn;
    const post = (command, args) => handler.postMessage(JSON.stringify({ command, args }));
    return { bridge: typeof globalThis.__PELORYN__, handler: typeof handler,
             command: await post('echo', { stolen: true }),
             operation: await post('window:close', {}) };)JS");
  // Unblocked before the checks, so the window's handlers are restored whatever they find.
  g_signal_handlers_unblock_matched(view, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr,
                                    window.get());
  EXPECT_EQ(seen["bridge"], "undefined");
  // The engine shows the handler to every document of the view: the native
  // side's own check is what refuses.
  EXPECT_EQ(seen["handler"], "object");
  // Both a command and a shell operation are refused with the text naming the window, not passed
  // on.
  EXPECT_EQ(seen["command"], "e" + not_allowed_error("echo", "elsewhere"));
  EXPECT_EQ(seen["operation"], "e" + not_allowed_error("window:close", "elsewhere"));
  EXPECT_TRUE(observed().calls.empty()) << "a call from elsewhere reached the commands";
  EXPECT_NE(app().window("elsewhere"), nullptr);
  ASSERT_TRUE(created.value()->close());
  ASSERT_TRUE(spin_until([] { return app().window("elsewhere") == nullptr; }));
}

// The engine shows the message handler to every frame of a page and does not
// say which frame posted: a frame's call straight to the handler, past the
// top document's bridge, is refused. The frame keeps its first document
// (about:blank, of the page's origin): the window lets no frame navigate to
// about:blank or about:srcdoc.
TEST_F(Gtk, AFramesCallsStraightToTheHandlerAreRefused) {
  observed().calls.clear();
  // The frame keeps its first document, about:blank, and posts straight to the handler without the
  // bridge.
  const json seen = eval_ok(*widget(), R"JS(
    const frame = document.createElement('iframe');
    document.body.append(frame);
    const inside = frame.contentWindow;
    const handler = inside.webkit?.messageHandlers?.peloryn;
    const post = (command, args) => handler.postMessage(JSON.stringify({ command, args }));
    const out = { href: inside.location.href, bridge: typeof inside.__PELORYN__,
                  command: await post('echo', {}),
                  operation: await post('event:emit', { event: 'from-a-frame' }) };
    frame.remove();
    return out;)JS");
  EXPECT_EQ(seen["href"], "about:blank");
  EXPECT_EQ(seen["bridge"], "undefined");
  // The frame's calls are refused under the widget's own label.
  EXPECT_EQ(seen["command"], "e" + not_allowed_error("echo", "widget"));
  EXPECT_EQ(seen["operation"], "e" + not_allowed_error("event:emit", "widget"));
  EXPECT_TRUE(observed().calls.empty()) << "a frame's call reached the commands";
  // The top document's own calls still go through.
  EXPECT_EQ(eval_ok(*widget(), "return await __PELORYN__.invoke('echo', { top: true });"),
            json({{"top", true}}));
}

// --- the page capability ------------------------------------------------------

TEST_F(Gtk, AWindowOfAnotherLabelGetsNoShellOperation) {
  // "stranger" is granted no shell operation, while ordinary commands still work.
  auto created = app().create_window(page_window("stranger", "index.html"));
  ASSERT_TRUE(created) << created.error();
  auto stranger = app().web_window("stranger");
  // The page's listen is refused asynchronously: wait for that answer.
  ASSERT_TRUE(spin_until([&] {
    auto refused = page_eval(*stranger, "return window.testPage?.listenError !== undefined;");
    return refused && refused.value() == true;
  }));
  const json answers = eval_ok(*stranger, R"JS(
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
    return {
      listen: window.testPage.listenError,
      drag: await settle(__PELORYN__.window.startDragging()),
      close: await settle(__PELORYN__.window.close()),
      open: await settle(__PELORYN__.invoke('opener:open_url', { url: 'http://127.0.0.1:47113/x' })),
      command: await settle(__PELORYN__.invoke('echo', { ok: true })),
    };)JS");
  // The page's listen, made at load, was refused with the capability text.
  EXPECT_EQ(answers["listen"], "event:listen not allowed on window `stranger`");
  EXPECT_EQ(answers["drag"],
            json({{"error", "window:start_dragging not allowed on window `stranger`"}}));
  EXPECT_EQ(answers["close"], json({{"error", "window:close not allowed on window `stranger`"}}));
  EXPECT_EQ(answers["open"], json({{"error", "opener:open_url not allowed on window `stranger`"}}));
  EXPECT_EQ(answers["command"], json({{"value", {{"ok", true}}}}));
  // The refused close left the window open.
  EXPECT_NE(app().window("stranger"), nullptr) << "a refused close closed the window";
  ASSERT_TRUE(created.value()->close());
  ASSERT_TRUE(spin_until([] { return app().window("stranger") == nullptr; }));
}

TEST_F(Gtk, OpenUrlOnlyInsideTheServiceScope) {
  const char* log = std::getenv("PELORYN_TEST_OPENED_LOG");
  ASSERT_NE(log, nullptr) << "the runner names the default handler's log";
  std::filesystem::remove(log);
  const json answers = eval_ok(*widget(), R"JS(
    const settle = (p) => p.then((value) => ({ value }), (error) => ({ error }));
    return {
      outside: await settle(__PELORYN__.invoke('opener:open_url', { url: 'https://example.com/' })),
      lookalike: await settle(__PELORYN__.invoke('opener:open_url', { url: 'http://127.0.0.1:47113.evil/' })),
      inside: await settle(__PELORYN__.invoke('opener:open_url', { url: 'http://127.0.0.1:47113/city/x' })),
    };)JS");
  EXPECT_EQ(answers["outside"],
            json({{"error", "opening `https://example.com/` is not allowed on window `widget`"}}));
  EXPECT_TRUE(answers["lookalike"].contains("error"));
  EXPECT_EQ(answers["inside"], json({{"value", nullptr}}));
  // The desktop's default handler (the runner's stand-in browser) got it.
  ASSERT_TRUE(spin_until(
      [log] { return read_file(log).find("http://127.0.0.1:47113/city/x") != std::string::npos; }));
  // The refused address never reached the default handler.
  EXPECT_EQ(read_file(log).find("example.com"), std::string::npos);
}

TEST_F(Gtk, TheSetupWindowClosesItselfFromItsPage) {
  std::vector<WindowEvent::Kind> events;
  // The fragment #city stays in the page's address.
  auto created = app().create_window(page_window("setup", "index.html#city", true));
  ASSERT_TRUE(created) << created.error();
  ASSERT_TRUE(created.value()->on_window_event(
      [&events](const WindowEvent& e) { events.push_back(e.kind); }));
  auto setup = app().web_window("setup");
  ASSERT_TRUE(wait_for_test_page(*setup));
  EXPECT_EQ(eval_ok(*setup, "return [location.hash, __PELORYN__.window.label];"),
            json({"#city", "setup"}));
  // The close comes from an event sent once the evaluation has answered: a
  // close inside the evaluation could end the page before its answer.
  eval_ok(
      *setup,
      "await __PELORYN__.listen('close-yourself', () => __PELORYN__.window.close()); return null;");
  ASSERT_TRUE(app().emit_to("setup", "close-yourself", nullptr));
  ASSERT_TRUE(spin_until([] { return app().window("setup") == nullptr; }));
  EXPECT_NE(std::find(events.begin(), events.end(), WindowEvent::Kind::close_requested),
            events.end());
  EXPECT_NE(std::find(events.begin(), events.end(), WindowEvent::Kind::destroyed), events.end());
  // Once closed, the window's operations answer with an error.
  EXPECT_FALSE(created.value()->show()) << "a closed window answers its operations with an error";
}

// --- the widget window --------------------------------------------------------

std::string xprop(unsigned long id) { return run_command("xprop -id " + std::to_string(id)); }

// Without a GPU the views draw on the CPU, not through the software GL.
TEST_F(Gtk, ViewsDrawOnTheCpuWhenGlIsSoftwareOnly) {
  // Hardware acceleration is off exactly when only software GL is available.
  const auto policy = webkit_settings_get_hardware_acceleration_policy(
      webkit_web_view_get_settings(widget()->web_view()));
  if (software_gl_only()) {
    EXPECT_EQ(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  } else {
    EXPECT_NE(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

TEST_F(Gtk, WidgetWindowIsADesktopWidgetHiddenUntilShown) {
  const unsigned long id = x_window_id(*widget());
  ASSERT_NE(id, 0u);
  const std::string info = run_command("xwininfo -id " + std::to_string(id));
  // Before show the window is unmapped, and depth 32 shows it has an RGBA visual.
  EXPECT_NE(info.find("Map State: IsUnMapped"), std::string::npos) << info;
  EXPECT_NE(info.find("Depth: 32"), std::string::npos) << "no RGBA visual: " << info;

  ASSERT_TRUE(widget()->show());
  ASSERT_TRUE(spin_until([&] {
    return run_command("xwininfo -id " + std::to_string(id)).find("IsViewable") !=
           std::string::npos;
  }));
  const std::string props = xprop(id);
  // The window type stays normal; the widget's behaviour comes from the states checked below.
  EXPECT_NE(props.find("_NET_WM_WINDOW_TYPE(ATOM) = _NET_WM_WINDOW_TYPE_NORMAL"), std::string::npos)
      << props;
  for (const char* state :
       {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_NE(props.find(state), std::string::npos) << state << "\n" << props;
  }
  // Kept below, never above, other windows.
  EXPECT_EQ(props.find("_NET_WM_STATE_ABOVE"), std::string::npos);
  EXPECT_NE(props.find("Client accepts input or input focus: False"), std::string::npos) << props;
  // A user time of 0 keeps the window from taking focus when it is mapped.
  EXPECT_NE(props.find("_NET_WM_USER_TIME(CARDINAL) = 0"), std::string::npos)
      << "focused on map: " << props;
  // Flags 0x2 mark the decorations field as set, and that field is 0: no decorations.
  EXPECT_NE(props.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos)
      << "decorated: " << props;
  EXPECT_NE(props.find("WM_NAME(UTF8_STRING) = \"Peloryn\""), std::string::npos);
  EXPECT_FALSE(gtk_window_is_active(widget()->gtk_window()));
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(gdk_x11_display_get_xdisplay(gdk_display_get_default()), &focus, &revert);
  EXPECT_NE(focus, id) << "the widget took the focus";

  // Something else unmaps it: it comes back.
  run_command("xdotool windowunmap " + std::to_string(id));
  // Unmapped by another program, the window is mapped again.
  ASSERT_TRUE(spin_until([&] {
    return run_command("xwininfo -id " + std::to_string(id)).find("IsViewable") !=
           std::string::npos;
  })) << "the widget stayed hidden";
  // The program hides it: it stays hidden.
  ASSERT_TRUE(widget()->hide());
  // After the program's own hide, a fixed 300 ms wait shows that it does not come back.
  spin_for(std::chrono::milliseconds(300));
  EXPECT_NE(run_command("xwininfo -id " + std::to_string(id)).find("IsUnMapped"),
            std::string::npos);
  // Shown again for the tests that follow.
  ASSERT_TRUE(widget()->show());
}

// The desktop layer is asked for, never guessed: the widget's look without
// the request is an ordinary window, and no backdrop is given here.
TEST_F(Gtk, OnlyAWindowThatAsksGetsTheDesktopLayer) {
  // The widget's own definition, with only the desktop-layer request turned off.
  WindowDefinition plain = ::peloryn::widget_window_definition();
  plain.label = "widget-plain";
  plain.desktop_layer = false;
  plain.visible = true;
  auto created = app().create_window(plain);
  ASSERT_TRUE(created.ok()) << created.error();
  auto& window = static_cast<WebWindow&>(*created.value());
  const unsigned long id = x_window_id(window);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(spin_until([&] {
    return run_command("xwininfo -id " + std::to_string(id)).find("IsViewable") !=
           std::string::npos;
  }));
  const std::string props = xprop(id);
  // Skipping the taskbar stays; being below and skipping the pager come only with the desktop
  // layer.
  EXPECT_NE(props.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << props;
  for (const char* state : {"_NET_WM_STATE_BELOW", "_NET_WM_STATE_SKIP_PAGER"}) {
    EXPECT_EQ(props.find(state), std::string::npos) << state << "\n" << props;
  }
  // Neither window gets a backdrop here, so both answer false.
  EXPECT_EQ(window.set_backdrop(true).value(), false);
  EXPECT_EQ(widget()->set_backdrop(true).value(), false);
  ASSERT_TRUE(window.close());
}

TEST_F(Gtk, MovesAreReportedInPhysicalPixelsAndMonitorsCarryWorkAreas) {
  const int scale = expected_scale();
  ASSERT_TRUE(widget()->show());
  std::vector<PhysicalPosition> moves;
  std::vector<bool> by_user;
  ASSERT_TRUE(widget()->on_window_event([&moves, &by_user](const WindowEvent& event) {
    if (event.kind != WindowEvent::Kind::moved) return;
    moves.push_back(event.position);
    by_user.push_back(event.by_user);
  }));
  // Each placement is awaited until the last reported move is at that position.
  ASSERT_TRUE(widget()->set_outer_position({120, 64}));
  ASSERT_TRUE(spin_until([&] {
    return !moves.empty() && moves.back() == PhysicalPosition{120, 64};
  }));
  // Asked for from a worker thread, carried to the main thread.
  Result<PhysicalPosition> position = Error{"not asked"};
  // The position is asked for from a worker and answered on the main thread.
  off_main_thread([&position] { position = app().web_window("widget")->outer_position(); });
  ASSERT_TRUE(position);
  EXPECT_EQ(position.value(), (PhysicalPosition{120, 64}));

  // Moved by someone else (xdotool speaks X pixels, which are physical).
  run_command("xdotool windowmove " + std::to_string(x_window_id(*widget())) + " 300 200");
  ASSERT_TRUE(spin_until([&] {
    return !moves.empty() && moves.back() == PhysicalPosition{300, 200};
  })) << "last move: "
      << (moves.empty() ? -1 : moves.back().x) << "," << (moves.empty() ? -1 : moves.back().y);
  // Neither the program's placement nor the outside move counted as the user's.
  EXPECT_EQ(by_user, std::vector<bool>(by_user.size(), false)) << "neither was the user's";

  // The user's moves: a drag from the page, or the desktop's own drag with
  // a button held; the program's next placement ends them.
  const std::string id = std::to_string(x_window_id(*widget()));
  const auto moved_to = [&](PhysicalPosition where) {
    return spin_until([&] { return !moves.empty() && moves.back() == where; });
  };
  // Once dragging is granted, the next move counts as the user's.
  ASSERT_TRUE(widget()->start_dragging());
  run_command("xdotool windowmove " + id + " 340 220");
  ASSERT_TRUE(moved_to({340, 220}));
  EXPECT_TRUE(by_user.back());
  // The program's placement ends the user's move.
  ASSERT_TRUE(widget()->set_outer_position({120, 64}));
  ASSERT_TRUE(moved_to({120, 64}));
  EXPECT_FALSE(by_user.back());
  // With a button held, the desktop's own move also counts as the user's.
  run_command("xdotool mousedown 1");
  run_command("xdotool windowmove " + id + " 360 240");
  ASSERT_TRUE(moved_to({360, 240}));
  run_command("xdotool mouseup 1");
  EXPECT_TRUE(by_user.back());
  // Being shown by the program also ends the user's move.
  ASSERT_TRUE(widget()->show());
  run_command("xdotool windowmove " + id + " 300 200");
  ASSERT_TRUE(moved_to({300, 200}));
  EXPECT_FALSE(by_user.back()) << "shown by the program: no longer the user's move";

  auto monitors = widget()->available_monitors();
  ASSERT_TRUE(monitors);
  ASSERT_EQ(monitors.value().size(), 1u);
  const Monitor& screen = monitors.value().front();
  // Xvfb's whole screen, with no panels taking room.
  EXPECT_EQ(screen.work_area, (Rect{0, 0, 1280, 800}));  // Xvfb's screen, no panels
  EXPECT_EQ(screen.scale_factor, scale);
  EXPECT_FALSE(screen.name.empty());
  auto primary = widget()->primary_monitor();
  ASSERT_TRUE(primary && primary.value());
  EXPECT_EQ(primary.value()->work_area, screen.work_area);
  auto current = widget()->current_monitor();
  ASSERT_TRUE(current && current.value());
  EXPECT_EQ(current.value()->name, screen.name);
  auto factor = widget()->scale_factor();
  ASSERT_TRUE(factor);
  EXPECT_EQ(factor.value(), scale);

  // Sizes are logical.
  ASSERT_TRUE(widget()->set_inner_size({300, 120}));
  ASSERT_TRUE(spin_until([&] {
    return gtk_widget_get_allocated_width(GTK_WIDGET(widget()->web_view())) == 300 &&
           gtk_widget_get_allocated_height(GTK_WIDGET(widget()->web_view())) == 120;
  }));
  const std::string geometry =
      run_command("xwininfo -id " + std::to_string(x_window_id(*widget())));
  // Sizes are logical and X sizes physical: with scale 2, 300 becomes "Width: 600".
  EXPECT_NE(geometry.find("Width: " + std::to_string(300 * scale)), std::string::npos) << geometry;
  // ... and the fixed-size widget shrinks as readily as it grows.
  ASSERT_TRUE(widget()->set_inner_size({240, 90}));
  ASSERT_TRUE(spin_until([&] {
    const std::string smaller =
        run_command("xwininfo -id " + std::to_string(x_window_id(*widget())));
    // The trailing newline keeps "Width: 240" from matching a larger number such as 2400.
    return smaller.find("Width: " + std::to_string(240 * scale) + "\n") != std::string::npos &&
           smaller.find("Height: " + std::to_string(90 * scale) + "\n") != std::string::npos;
  })) << run_command("xwininfo -id " + std::to_string(x_window_id(*widget())));
  // A zero width is refused.
  EXPECT_FALSE(widget()->set_inner_size({0, 10}));
}

TEST_F(Gtk, StartDraggingIsGrantedToTheWidget) {
  ASSERT_TRUE(widget()->show());
  const json answer = eval_ok(*widget(), R"JS(
    return await __PELORYN__.window.startDragging().then(() => 'ok', (error) => error);)JS");
  EXPECT_EQ(answer, "ok");
  // A press and release once the drag is granted, so no button stays held for later tests.
  run_command("xdotool mousedown 1");
  run_command("xdotool mouseup 1");
}

// --- the desktop services -------------------------------------------------------

TEST_F(Gtk, NotificationReachesTheDaemon) {
  ASSERT_TRUE(app().notifications().show("Peloryn test title", "Dhuhr in 10 minutes"));
  // Shown notifications reach the daemon's history once closed.
  ASSERT_TRUE(spin_until([] {
    // Closing all moves shown notifications into the history; it is repeated on each turn until
    // the title appears.
    run_command("dunstctl close-all");
    return run_command("dunstctl history").find("Peloryn test title") != std::string::npos;
  })) << run_command("dunstctl history");
  EXPECT_NE(run_command("dunstctl history").find("Dhuhr in 10 minutes"), std::string::npos);
}

TEST_F(Gtk, AutostartEntryIsWrittenAndRemoved) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_NE(config, nullptr);
  // The entry's file name is the identifier followed by ".desktop".
  const auto entry = std::filesystem::path(config) / "autostart" / "com.peloryn.desktop.desktop";
  Autostart& autostart = app().autostart();
  // Disabled first so the test starts without an entry.
  ASSERT_TRUE(autostart.disable());
  auto enabled = autostart.is_enabled();
  ASSERT_TRUE(enabled);
  EXPECT_FALSE(enabled.value());

  ASSERT_TRUE(autostart.enable());
  ASSERT_TRUE(std::filesystem::exists(entry));
  const std::string text = read_file(entry);
  // rfind from position 0 checks that the text starts with the group header.
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
  EXPECT_NE(text.find("\nExec=" + own_executable().string() + " --autostart\n"), std::string::npos)
      << text;
  enabled = autostart.is_enabled();
  ASSERT_TRUE(enabled);
  EXPECT_TRUE(enabled.value());
  // Enabling twice and disabling an absent entry both succeed.
  ASSERT_TRUE(autostart.enable()) << "enabling twice";

  ASSERT_TRUE(autostart.disable());
  EXPECT_FALSE(std::filesystem::exists(entry));
  ASSERT_TRUE(autostart.disable()) << "disabling an absent entry";
}

// A child process of the test program: its standard output on a pipe, its
// end seen from the main loop. Tests keep it static, since the watch may
// fire after a failed assertion has left the test.
struct WatchedChild {
  // Stays -1 until the child ends, and also when it did not exit normally.
  int status = -1;
  bool ended = false;
  gint out = -1;
};

bool spawn_watched(gchar** argv, gchar** env, WatchedChild& child, GError** error) {
  // Reset so a reused static record starts clean.
  child = {};
  GPid pid = 0;
  // The child starts in /tmp, which the hand-over test checks as its working folder; it is not
  // reaped automatically so the watch can reap it, and only its standard output is piped.
  if (!g_spawn_async_with_pipes("/tmp", argv, env, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
                                &pid, nullptr, &child.out, nullptr, error)) {
    return false;
  }
  g_child_watch_add(
      pid,
      [](GPid ended_pid, gint wait_status, gpointer data) {
        // The data is the record given at spawn, so it must outlive the watch; tests keep it
        // static.
        auto& watched = *static_cast<WatchedChild*>(data);
        // An exit code when the child exited normally, -1 when a signal ended it.
        watched.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        watched.ended = true;
        g_spawn_close_pid(ended_pid);
      },
      &child);
  return true;
}

// What the child printed, read to its end; the pipe is closed after.
std::string printed_by(WatchedChild& child) {
  std::string printed;
  char buffer[256];
  ssize_t got = 0;
  // Reads until end of file or an error, so this blocks until the child's output is closed.
  while ((got = read(child.out, buffer, sizeof buffer)) > 0)
    printed.append(buffer, static_cast<std::size_t>(got));
  close(child.out);
  child.out = -1;
  return printed;
}

TEST_F(Gtk, SecondLaunchHandsItsArgumentsToTheFirstAndShowsNothing) {
  observed().handover_args.clear();
  const std::string executable = own_executable().string();
  // The child is this test program, so main sees --second-launch and takes its branch.
  gchar* argv[] = {const_cast<gchar*>(executable.c_str()), const_cast<gchar*>("--second-launch"),
                   const_cast<gchar*>("--autostart"), nullptr};
  static WatchedChild child;
  GError* error = nullptr;
  ASSERT_TRUE(spawn_watched(argv, nullptr, child, &error)) << (error ? error->message : "");
  // Waits both for the child to end and for its arguments to reach the running instance.
  ASSERT_TRUE(spin_until([&] { return child.ended && !observed().handover_args.empty(); }));
  EXPECT_EQ(child.status, 0);
  // Empty output shows the child never reached the printf in main.
  EXPECT_EQ(printed_by(child), "") << "the second process went on";
  ASSERT_EQ(observed().handover_args.size(), 1u);
  const auto& args = observed().handover_args.front();
  // The handed-over arguments include the executable first.
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[1], "--second-launch");
  EXPECT_EQ(args[2], "--autostart");
  EXPECT_EQ(observed().handover_cwds.front(), "/tmp");
  EXPECT_TRUE(observed().handover_on_main_thread);
}

// A running instance that holds the name but leaves the bus without
// answering the hand-over (it ended meanwhile): the launch tries once more,
// finds the name free and goes on as the first.
TEST_F(Gtk, ALaunchWhoseRunningInstanceEndsUnansweredTriesOnceMore) {
  constexpr const char* NAME = "com.peloryn.desktop.Ending";
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(address, nullptr) << (error ? error->message : "");
  GDBusConnection* running = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  ASSERT_NE(running, nullptr) << (error ? error->message : "");
  static int handovers = 0;
  handovers = 0;
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(
      "<node><interface name='com.peloryn.desktop.Instance'><method name='Handover'>"
      "<arg type='as' name='args' direction='in'/><arg type='s' name='cwd' direction='in'/>"
      "</method></interface></node>",
      nullptr);
  // The method counts the hand-over, drops the invocation without answering and closes the
  // connection, so the name is freed.
  static const GDBusInterfaceVTable vtable = {
      [](GDBusConnection* connection, const gchar*, const gchar*, const gchar*, const gchar*,
         GVariant*, GDBusMethodInvocation* invocation, gpointer) {
        ++handovers;
        g_object_unref(invocation);  // never answered
        g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
      },
      nullptr,
      nullptr,
      {}};
  const guint registration =
      g_dbus_connection_register_object(running, "/com/peloryn/desktop/Ending", info->interfaces[0],
                                        &vtable, nullptr, nullptr, &error);
  g_dbus_node_info_unref(info);
  ASSERT_NE(registration, 0u) << (error ? error->message : "");
  GVariant* owned = g_dbus_connection_call_sync(
      running, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", NAME, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      -1, nullptr, &error);
  ASSERT_NE(owned, nullptr) << (error ? error->message : "");
  guint32 answer = 0;
  g_variant_get(owned, "(u)", &answer);
  g_variant_unref(owned);
  ASSERT_EQ(answer, 1u) << "the stand-in owns the name";

  const std::string executable = own_executable().string();
  gchar* argv[] = {const_cast<gchar*>(executable.c_str()), const_cast<gchar*>("--second-launch-of"),
                   const_cast<gchar*>(NAME), nullptr};
  // Without a display: past the guard, the build stops where it would open
  // one, and no web engine starts.
  gchar** env = g_environ_unsetenv(g_get_environ(), "DISPLAY");
  env = g_environ_unsetenv(env, "WAYLAND_DISPLAY");
  static WatchedChild child;
  const bool spawned = spawn_watched(argv, env, child, &error);
  g_strfreev(env);
  ASSERT_TRUE(spawned) << (error ? error->message : "");
  const bool ended = spin_until([&] { return child.ended; });
  const std::string printed = printed_by(child);
  g_object_unref(running);
  ASSERT_TRUE(ended);
  EXPECT_EQ(handovers, 1);
  // Exit code 4 comes only from main's branch for a launch that went on as the first.
  EXPECT_EQ(child.status, 4) << printed;
  EXPECT_EQ(printed, "went on as the first\n");
}

// An item, a checked check, a separator, a submenu with one unchecked and one checked check, and a
// disabled Quit.
std::vector<MenuEntry> menu_entries() {
  using Kind = MenuEntry::Kind;
  MenuEntry quit = entry(Kind::item, "quit", "Quit");
  quit.enabled = false;
  return {
      entry(Kind::item, "open", "Open settings"),
      entry(Kind::check, "quiet", "Quiet", true),
      entry(Kind::separator, "", ""),
      entry(Kind::submenu, "", "Size", false,
            {entry(Kind::check, "size_small", "Small", false),
             entry(Kind::check, "size_medium", "Medium", true)}),
      quit,
  };
}

std::vector<GtkWidget*> items_of(GtkWidget* menu) {
  std::vector<GtkWidget*> items;
  // The returned list is freed here; the widgets in it are not.
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* at = children; at != nullptr; at = at->next) items.push_back(GTK_WIDGET(at->data));
  g_list_free(children);
  return items;
}

std::string label_of(GtkWidget* item) {
  const char* text = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
  return text != nullptr ? text : "";
}

TEST_F(Gtk, TrayIconMenuWithChecksSubmenusSeparatorsAndTheClickItem) {
  // An item without an id is refused.
  EXPECT_FALSE(app().tray().create_menu({entry(MenuEntry::Kind::item, "", "no id")}));
  auto menu = app().tray().create_menu(menu_entries());
  ASSERT_TRUE(menu) << menu.error();
  std::vector<std::string> menu_events;
  std::vector<TrayIconEvent> icon_events;
  TrayIconDefinition definition;
  definition.id = "main";
  // A 2 by 2 picture needs 2 * 2 * 4 = 16 RGBA bytes.
  definition.icon = {2, 2, std::vector<std::uint8_t>(16, 0xff)};
  definition.tooltip = "Peloryn";
  definition.menu = menu.value();
  definition.on_menu_event = [&](App&, const TrayMenuEvent& e) { menu_events.push_back(e.id); };
  definition.on_icon_event = [&](App&, const TrayIconEvent& e) { icon_events.push_back(e); };
  ASSERT_TRUE(app().tray().create_icon(definition));
  EXPECT_TRUE(app().tray().has_icon("main"));
  EXPECT_FALSE(app().tray().has_icon("other"));
  // A second icon with the same id is refused.
  EXPECT_FALSE(app().tray().create_icon(definition)) << "the id is taken";

  AppIndicator* indicator = app().desktop_tray().indicator("main");
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);
  EXPECT_STREQ(app_indicator_get_title(indicator), "Peloryn");
  // The picture is expected as a PNG named after the icon in the theme folder.
  const std::filesystem::path picture =
      std::filesystem::path(app_indicator_get_icon_theme_path(indicator)) /
      (std::string(app_indicator_get_icon(indicator)) + ".png");
  EXPECT_TRUE(std::filesystem::exists(picture)) << picture;

  GtkWidget* native = GTK_WIDGET(app_indicator_get_menu(indicator));
  ASSERT_NE(native, nullptr);
  const auto items = items_of(native);
  // Seven items: the click item, a separator, then the five given entries.
  ASSERT_EQ(items.size(), 7u);
  EXPECT_EQ(label_of(items[0]), "Peloryn");  // this backend's stand-in for the left click
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[1]));
  EXPECT_EQ(label_of(items[2]), "Open settings");
  ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(items[3]));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items[3])));
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[4]));
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(items[5]));
  ASSERT_NE(submenu, nullptr);
  const auto sizes = items_of(submenu);
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(sizes[0])));
  EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(sizes[1])));
  EXPECT_FALSE(gtk_widget_get_sensitive(items[6]));
  // Setting the initial check states reported no clicks.
  EXPECT_TRUE(menu_events.empty()) << "setting the check states reported clicks";

  gtk_menu_item_activate(GTK_MENU_ITEM(items[2]));
  gtk_menu_item_activate(GTK_MENU_ITEM(items[3]));
  gtk_menu_item_activate(GTK_MENU_ITEM(sizes[0]));
  EXPECT_EQ(menu_events, (std::vector<std::string>{"open", "quiet", "size_small"}));
  // The first item stands for the left click: it gives one icon event, a left button's release,
  // and no menu event.
  gtk_menu_item_activate(GTK_MENU_ITEM(items[0]));
  ASSERT_EQ(icon_events.size(), 1u);
  EXPECT_EQ(icon_events[0].kind, TrayIconEvent::Kind::click);
  EXPECT_EQ(icon_events[0].button, TrayIconEvent::Button::left);
  EXPECT_EQ(icon_events[0].state, TrayIconEvent::ButtonState::up);
  EXPECT_EQ(menu_events.size(), 3u);

  // A new menu replaces the old one, click item first again.
  auto rebuilt = app().tray().create_menu({entry(MenuEntry::Kind::item, "quit", "Quit")});
  ASSERT_TRUE(rebuilt);
  ASSERT_TRUE(app().tray().set_menu("main", rebuilt.value()));
  const auto replaced = items_of(GTK_WIDGET(app_indicator_get_menu(indicator)));
  // Three items: the click item, a separator and Quit.
  ASSERT_EQ(replaced.size(), 3u);
  EXPECT_EQ(label_of(replaced[0]), "Peloryn");
  gtk_menu_item_activate(GTK_MENU_ITEM(replaced[2]));
  EXPECT_EQ(menu_events.back(), "quit");
  // An unknown icon id is refused.
  EXPECT_FALSE(app().tray().set_menu("other", rebuilt.value()));
}

// A tray host of the test's own: the watcher's name owned on a private
// connection for as long as this object lives.
class TrayHost {
 public:
  // Any failure on the way leaves owned_ false, which the test asserts on.
  TrayHost() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    if (connection_ == nullptr) return;
    constexpr guint32 DO_NOT_QUEUE = 4;
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.kde.StatusNotifierWatcher", DO_NOT_QUEUE),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 60000, nullptr, nullptr);
    if (reply == nullptr) return;
    guint32 outcome = 0;
    g_variant_get(reply, "(u)", &outcome);
    g_variant_unref(reply);
    owned_ = outcome == 1;  // the primary owner
  }
  ~TrayHost() {
    if (connection_ == nullptr) return;
    // Closing the connection gives the watcher's name up again.
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  TrayHost(const TrayHost&) = delete;
  TrayHost& operator=(const TrayHost&) = delete;
  bool owned() const { return owned_; }

 private:
  GDBusConnection* connection_ = nullptr;
  bool owned_ = false;
};

// Without a tray host the icon, its menu and Quit are never seen: the user
// is told so, and how to end the program.
TEST_F(Gtk, AnIconWithoutATrayHostIsToldOnTheStandardErrorStream) {
  // The standard error stream is captured around create_icon only.
  const auto created_icon_says = [](const std::string& id) {
    auto menu = app().tray().create_menu({entry(MenuEntry::Kind::item, "quit", "Quit")});
    EXPECT_TRUE(menu);
    TrayIconDefinition definition;
    definition.id = id;
    definition.icon = {2, 2, std::vector<std::uint8_t>(16, 0xff)};
    definition.tooltip = "Peloryn";
    definition.menu = menu ? menu.value() : Menu{};
    definition.on_menu_event = [](App&, const TrayMenuEvent&) {};
    definition.on_icon_event = [](App&, const TrayIconEvent&) {};
    ::testing::internal::CaptureStderr();
    const Status created = app().tray().create_icon(definition);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(created);
    return said;
  };
  // Without a host the message names the watcher and tells the process id to end the program with.
  const std::string alone = created_icon_says("no-host");
  EXPECT_NE(alone.find("no tray host (org.kde.StatusNotifierWatcher)"), std::string::npos) << alone;
  EXPECT_NE(alone.find("kill " + std::to_string(::getpid())), std::string::npos) << alone;

  // With the watcher's name owned for the rest of this test, no such message is written.
  const TrayHost host;
  ASSERT_TRUE(host.owned());
  const std::string hosted = created_icon_says("hosted");
  EXPECT_EQ(hosted.find("no tray host"), std::string::npos) << hosted;
}

// The pictures' folder as the backend names it: the identifier's folder of
// the runtime folder (the cache folder where XDG_RUNTIME_DIR is unset).
std::filesystem::path tray_pictures() {
  return std::filesystem::path(g_get_user_runtime_dir()) / IDENTIFIER;
}

// No write lands past the first 4 KiB of a file, as on a full disk (room
// enough for what the standard error stream is told, captured in a file);
// SIGXFSZ, which would end the process, is ignored meanwhile.
class FileSizeCap {
 public:
  // SIGXFSZ is ignored first and the old handler kept; the hard limit is read so only the soft
  // limit is lowered to 4096 bytes.
  FileSizeCap() : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
    getrlimit(RLIMIT_FSIZE, &before_);
    const rlimit cap{4096, before_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~FileSizeCap() {
    // Restored in reverse order: the limit first, then the signal handler.
    setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, signal_);
  }
  FileSizeCap(const FileSizeCap&) = delete;
  FileSizeCap& operator=(const FileSizeCap&) = delete;

 private:
  void (*signal_)(int);
  rlimit before_{};
};

// 64 by 64 pixels that compress badly: a PNG far beyond the cap.
Icon noisy_picture() {
  // 64 * 64 * 4 = 16384 bytes from a generator seeded with 7, the same every run, and random
  // enough that the PNG stays far above 4096 bytes.
  Icon icon{64, 64, std::vector<std::uint8_t>(64 * 64 * 4)};
  std::minstd_rand bytes(7);
  for (auto& byte : icon.rgba) byte = static_cast<std::uint8_t>(bytes());
  return icon;
}

// A picture that can't be written costs the icon its picture, not the
// program its start: the icon and its menu are there all the same.
TEST_F(Gtk, AnIconWhosePictureCannotBeWrittenComesWithoutIt) {
  struct Case {
    const char* id;
    std::function<std::shared_ptr<void>()> fault;
  };
  const std::vector<Case> cases = {
      {"folder-is-a-file",
       [] {
         // A file takes the folder's place, so the folder cannot be made; the null shared_ptr's
         // deleter removes that file at the end of scope.
         std::filesystem::remove_all(tray_pictures());
         std::ofstream(tray_pictures()) << "a file where the pictures' folder goes";
         return std::shared_ptr<void>(nullptr,
                                      [](void*) { std::filesystem::remove(tray_pictures()); });
       }},
      {"disk-is-full", [] { return std::make_shared<FileSizeCap>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto menu = app().tray().create_menu({entry(MenuEntry::Kind::item, "quit", "Quit")});
    ASSERT_TRUE(menu);
    TrayIconDefinition definition;
    definition.id = c.id;
    definition.icon = noisy_picture();
    definition.tooltip = "Peloryn";
    definition.menu = menu.value();
    Status created = Error{"not created"};
    std::string said;
    {
      // The fault holds only through create_icon and the capture, and is undone before the checks.
      const auto fault = c.fault();
      ::testing::internal::CaptureStderr();
      created = app().tray().create_icon(definition);
      said = ::testing::internal::GetCapturedStderr();
    }
    ASSERT_TRUE(created) << created.error();
    EXPECT_NE(said.find("the tray icon shows without its picture"), std::string::npos) << said;
    AppIndicator* indicator = app().desktop_tray().indicator(c.id);
    ASSERT_NE(indicator, nullptr);
    // Without its picture the icon's name is empty, while the icon stays active with its menu.
    EXPECT_STREQ(app_indicator_get_icon(indicator), "");
    EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);
    // Three items: the click item, a separator and Quit.
    EXPECT_EQ(items_of(GTK_WIDGET(app_indicator_get_menu(indicator))).size(), 3u);
  }
}

// Sets the root window's _NET_ACTIVE_WINDOW; an id of 0 deletes the property instead.
void set_active_window(unsigned long id) {
  Display* display = gdk_x11_display_get_xdisplay(gdk_display_get_default());
  const Atom active = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  if (id == 0) {
    XDeleteProperty(display, DefaultRootWindow(display), active);
  } else {
    // Xlib takes format-32 property data as longs.
    const long value = static_cast<long>(id);
    XChangeProperty(display, DefaultRootWindow(display), active, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
  }
  // Synced so the state query sees the new value at once.
  XSync(display, False);
}

TEST_F(Gtk, QuietStateIsBusyWhileTheActiveWindowIsFullScreen) {
  // With no active window the user accepts notifications.
  set_active_window(0);
  auto state = app().system_state().user_notification_state();
  ASSERT_TRUE(state);
  EXPECT_EQ(state.value(), UserNotificationState::accepts_notifications);

  WindowDefinition full_screen = page_window("game", "index.html", true);
  full_screen.fullscreen = true;
  auto game = app().create_window(full_screen);
  ASSERT_TRUE(game) << game.error();
  auto game_window = app().web_window("game");
  const unsigned long game_id = x_window_id(*game_window);
  // Waits until the window manager marks the window full screen.
  ASSERT_TRUE(spin_until(
      [&] { return xprop(game_id).find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; }));
  set_active_window(game_id);
  // Asked from a worker thread, as the reminder scheduler does.
  Result<UserNotificationState> busy = Error{"not asked"};
  off_main_thread([&busy] { busy = app().system_state().user_notification_state(); });
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy.value(), UserNotificationState::busy);

  // A window that is active but not full screen leaves notifications accepted.
  set_active_window(x_window_id(*widget()));
  state = app().system_state().user_notification_state();
  ASSERT_TRUE(state);
  EXPECT_EQ(state.value(), UserNotificationState::accepts_notifications);
  set_active_window(0);
  ASSERT_TRUE(game.value()->close());
  ASSERT_TRUE(spin_until([] { return app().window("game") == nullptr; }));
}

// --- sounds -------------------------------------------------------------------

TEST_F(Gtk, SoundsStartedByThePageReachTheirPlayingState) {
  const json answers = eval_ok(*widget(), R"JS(
    const playing = (element) => new Promise((resolve) => {
      const timer = setTimeout(() => resolve({ error: element.error?.code ?? 'timeout',
                                               src: element.src }), 30000);
      element.addEventListener('playing', () => {
        clearTimeout(timer);
        resolve({ playing: true, blob: element.src.startsWith('blob:'), paused: element.paused });
      }, { once: true });
    });
    // The chime: a markup source, played at once, as the widget page does.
    const chime = document.getElementById('chime');
    chime.currentTime = 0;
    const chimePlaying = playing(chime);
    const chimePlay = chime.play().then(() => 'resolved', (e) => String(e));
    // A call to prayer: a source set by the script, play() before the blob exists.
    const call = document.getElementById('call');
    call.src = 'sounds/adhan-sunni.ogg';
    call.currentTime = 0;
    const callPlaying = playing(call);
    const callPlay = call.play().then(() => 'resolved', (e) => String(e));
    const out = { chime: await chimePlaying, chimePlay: await chimePlay,
                  call: await callPlaying, callPlay: await callPlay };
    call.pause();
    call.removeAttribute('src');
    call.load();
    chime.pause();
    out.released = call.getAttribute('src');
    return out;)JS");
  // Both sounds play from blob addresses, which the policy's media-src allows through blob:.
  EXPECT_EQ(answers["chime"], json({{"playing", true}, {"blob", true}, {"paused", false}}))
      << answers.dump();
  EXPECT_EQ(answers["chimePlay"], "resolved");
  EXPECT_EQ(answers["call"], json({{"playing", true}, {"blob", true}, {"paused", false}}))
      << answers.dump();
  EXPECT_EQ(answers["callPlay"], "resolved");
  // Removing the source and reloading releases the sound; the attribute reads back null.
  EXPECT_EQ(answers["released"], nullptr);
}

}  // namespace
}  // namespace peloryn::shell::gtk::test

int main(int argc, char** argv) {
  using namespace peloryn::shell::gtk::test;
  // The child-process branches run before gtest starts, so no test runs in them.
  if (argc > 1 && std::string(argv[1]) == "--second-launch") {
    // Hands over inside the build and ends with 0; reaching here is a fault.
    auto second = build_app();
    std::printf("second launch went on\n");
    return 3;
  }
  if (argc > 2 && std::string(argv[1]) == "--second-launch-of") {
    // A launch without a display against the instance `argv[2]`, which the
    // test makes leave without answering: ends with 4 once it has gone on
    // past the guard as the first, to where it opens the display.
    using namespace peloryn::shell;
    // A minimal build with a single-instance handler under the identifier the test gives.
    Builder builder(default_backend());
    builder.single_instance([](App&, std::vector<std::string>, std::string) {});
    AppContext context = test_context();
    context.identifier = argv[2];
    auto launched = builder.build(std::move(context));
    // Only a failure to open the display counts as having gone on as the first, ending with 4.
    if (!launched && launched.error() == "cannot open the display") {
      std::printf("went on as the first\n");
      return 4;
    }
    std::printf("%s\n", launched ? "built" : launched.error().c_str());
    // Any other outcome ends with 5 and prints what happened.
    return 5;
  }
  ::testing::InitGoogleTest(&argc, argv);
  // Built once before any test, so the windows and setup records exist for all of them.
  app();  // windows and the setup hook, before any test
  return RUN_ALL_TESTS();
}
