/*
 * Builds the script that defines the page bridge. A fixed JavaScript body has its placeholders
 * filled with the pages' origin and with the shared API script for the window's label. The result
 * is wrapped in a strict-mode function that runs at once. The body returns early in frames and in
 * documents of any other origin, so only a top-level page of the program gets the bridge.
 */
#include "page_bridge_script.h"

#include "peloryn/shell/script_text.h"

#include "page_origin.h"

namespace peloryn::shell::win32::wv2 {

namespace {

// Calls carry an id that their answer message names; a message without one
// is an event. @API@ is what every backend's bridge builds on its `invoke`
// (script_text.h).
constexpr std::string_view BRIDGE_BODY = R"JS(
  if (window !== window.top || location.origin !== @ORIGIN@) return;
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const pending = new Map();
  let lastId = 0;
  channel.addEventListener('message', (message) => {
    const data = message.data;
    if (data === null || typeof data !== 'object') return;
    if (typeof data.id === 'number') {
      const call = pending.get(data.id);
      if (!call) return;
      pending.delete(data.id);
      if (data.ok) call.resolve(data.value); else call.reject(data.error);
    } else if (typeof data.event === 'string') {
      deliver(data.event, data.payload);
    }
  });
  const invoke = (command, args) => {
    const id = ++lastId;
    let text;
    try {
      text = JSON.stringify({ id, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return new Promise((resolve, reject) => {
      pending.set(id, { resolve, reject });
      try { post(text); } catch (error) { pending.delete(id); reject(String(error)); }
    });
  };
@API@
)JS";

}  // namespace

std::string page_bridge_script(std::string_view label) {
  std::string body(BRIDGE_BODY);
  // js_string turns the origin into a quoted JavaScript string, so the body's `location.origin !==
  // @ORIGIN@` compares against a string literal and not bare text.
  replace_all(body, "@ORIGIN@", js_string(PAGE_ORIGIN));
  replace_all(body, "@API@", page_api_script(label));
  // The body's bare `return` statements depend on this wrapping function; at the top level of a
  // script they would be syntax errors.
  return "(() => {\n  'use strict';" + body + "})();\n";
}

}  // namespace peloryn::shell::win32::wv2
