/*
 * Builds the script text that gives a page its bridge object. PAGE_API keeps a map of event
 * listeners per event name. It registers each listener through invoke calls, and deliver calls
 * every listener of an event. The text uses an invoke it does not define, so it must run where one
 * is in scope. page_api_script fills in the window's label as a quoted JS string.
 */
#include "peloryn/shell/script_text.h"

#include <nlohmann/json.hpp>

#include "peloryn/json_reader.h"

namespace peloryn::shell {

namespace {

// The bridge is frozen and defined as non-writable and non-configurable, so page scripts cannot
// replace or reconfigure __PELORYN__. Dispatch loops over a copy of the listener set, so a handler
// may unlisten safely while an event is being dispatched.
constexpr std::string_view PAGE_API = R"JS(
  const listeners = new Map();
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of [...set]) {
      try { entry.handler({ event, payload }); } catch (error) { console.error(error); }
    }
  };
  const listen = (event, handler) => {
    if (typeof handler !== 'function') return Promise.reject('listen needs a handler function');
    const name = String(event);
    return invoke('event:listen', { event: name }).then(() => {
      const entry = { handler };
      if (!listeners.has(name)) listeners.set(name, new Set());
      listeners.get(name).add(entry);
      return () => {
        const set = listeners.get(name);
        if (!set || !set.delete(entry)) return;
        invoke('event:unlisten', { event: name }).catch(() => {});
      };
    });
  };
  const ownWindow = Object.freeze({
    label: @LABEL@,
    startDragging: () => invoke('window:start_dragging', {}),
    close: () => invoke('window:close', {}),
  });
  const bridge = Object.freeze({ invoke, listen, window: ownWindow });
  Object.defineProperty(globalThis, '__PELORYN__',
    { value: bridge, writable: false, configurable: false, enumerable: false });
)JS";

}  // namespace

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

std::string js_string(std::string_view text) {
  // A JSON string literal is also a valid JS string expression. Quotes, backslashes and control
  // characters in the label therefore come out escaped.
  return json_text(nlohmann::json(std::string(text)));
}

std::string page_api_script(std::string_view label) {
  std::string api(PAGE_API);
  replace_all(api, "@LABEL@", js_string(label));
  return api;
}

}  // namespace peloryn::shell
