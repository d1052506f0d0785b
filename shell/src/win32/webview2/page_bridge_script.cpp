#include "page_bridge_script.h"

#include "peloryn/shell/script_text.h"

#include "page_origin.h"

namespace peloryn::shell::win32::wv2 {

namespace {

constexpr std::string_view BRIDGE_BODY = R"JS(
  if (window !== window.top || location.origin !== @ORIGIN@) return;
  const channel = window.chrome && window.chrome.webview;
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const pending = new Map();
  let lastId = 0;
  const listeners = new Map();
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of [...set]) {
      try { entry.handler({ event, payload }); } catch (error) { console.error(error); }
    }
  };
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

std::string page_bridge_script(std::string_view label) {
  std::string body(BRIDGE_BODY);
  replace_all(body, "@ORIGIN@", js_string(PAGE_ORIGIN));
  replace_all(body, "@LABEL@", js_string(label));
  return "(() => {\n  'use strict';" + body + "})();\n";
}

}  // namespace peloryn::shell::win32::wv2
