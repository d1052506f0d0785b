/*
 * Builds the JavaScript text given to pages: the bridge, which posts keyed JSON calls to the
 * native message handler and turns the replies into promise results, the media shim, and one-line
 * event deliveries. bridge_script fills the placeholders of BRIDGE_BODY with the window's key, the
 * handler and delivery names and the text from page_api_script. It then wraps the result in a
 * strict-mode function expression that runs at once. The bridge publishes the delivery function as
 * a non-writable, non-configurable global, and event_delivery_script calls it through optional
 * chaining, so a delivery to a page without the bridge does nothing.
 */
#include "bridge_script.h"

#include <cstdint>
#include <random>

#include "peloryn/shell/script_text.h"

namespace peloryn::shell::gtk {

namespace {

// Every call is the window's key followed by one JSON message {command,
// args}; the native side answers "v" followed by the value's JSON text, read
// here once, or "e" followed by the error text. Shell operations are
// commands named "<area>:<operation>", checked there against the page
// capability. Every frame of the page sees the handler: the key, kept inside
// this closure, is what tells the native side that a call came through the
// top document's bridge. @API@ is what every backend's bridge builds on its
// `invoke` (script_text.h).
constexpr std::string_view BRIDGE_BODY = R"JS(
  const key = @KEY@;
  const handler = window.webkit.messageHandlers.@HANDLER@;
  const post = handler.postMessage.bind(handler);
  const invoke = (command, args) => {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(key + message).then((reply) => {
      if (typeof reply !== 'string') throw 'malformed answer';
      if (reply.charCodeAt(0) === 0x65) throw reply.slice(1);
      return JSON.parse(reply.slice(1));
    }, (error) => { throw String(error); });
  };
@API@
  Object.defineProperty(globalThis, '@DELIVER@',
    { value: deliver, writable: false, configurable: false, enumerable: false });
)JS";

// Each same-origin src is fetched and swapped for a blob: URL. pending keeps one fetch per element
// and source, so repeated play() calls share it. owned keeps the blob URL so it can be revoked. A
// play() waits for the conversion and is rejected if the fetch fails. The observer converts
// elements added later. On a src change it releases a blob that is no longer the src. The src
// change that the shim makes itself leaves the blob in place. Blob URLs aren't same-origin, so
// they are never converted again.
constexpr std::string_view MEDIA_SHIM = R"JS((() => {
  'use strict';
  const proto = HTMLMediaElement.prototype;
  const originalPlay = proto.play;
  const getAttr = Element.prototype.getAttribute;
  const setAttr = Element.prototype.setAttribute;
  const pending = new WeakMap();  // element -> { source, ready }
  const owned = new WeakMap();    // element -> the blob: URL made for it
  const sameOrigin = (value) => {
    if (!value) return null;
    let url;
    try { url = new URL(value, document.baseURI); } catch (error) { return null; }
    return url.protocol === location.protocol && url.host === location.host ? url : null;
  };
  const release = (element) => {
    const previous = owned.get(element);
    if (previous === undefined) return;
    owned.delete(element);
    URL.revokeObjectURL(previous);
  };
  const convert = (element) => {
    const source = getAttr.call(element, 'src');
    const url = sameOrigin(source);
    if (!url) { pending.delete(element); return null; }
    const current = pending.get(element);
    if (current && current.source === source) return current.ready;
    const ready = fetch(url).then((response) => {
      if (!response.ok) throw new DOMException('media source not found', 'NotSupportedError');
      return response.blob();
    }).then((blob) => {
      if (getAttr.call(element, 'src') !== source) return;  // replaced meanwhile
      pending.delete(element);
      release(element);
      const blobUrl = URL.createObjectURL(blob);
      owned.set(element, blobUrl);
      setAttr.call(element, 'src', blobUrl);
    });
    pending.set(element, { source, ready });
    ready.catch(() => { if (pending.get(element)?.ready === ready) pending.delete(element); });
    return ready;
  };
  Object.defineProperty(proto, 'play', {
    configurable: true, writable: true, enumerable: false,
    value: function play() {
      const ready = convert(this);
      return ready ? ready.then(() => originalPlay.call(this)) : originalPlay.call(this);
    },
  });
  const visit = (node) => {
    if (node instanceof HTMLMediaElement) convert(node);
    if (node.querySelectorAll) node.querySelectorAll('audio, video').forEach(convert);
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'childList') { record.addedNodes.forEach(visit); continue; }
      const element = record.target;
      if (!(element instanceof HTMLMediaElement)) continue;
      if (getAttr.call(element, 'src') !== owned.get(element)) release(element);
      convert(element);
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['src'] });
})();
)JS";

}  // namespace

// Four 32-bit draws give 32 hex digits, each draw written least significant nibble first: the bits
// 0x1234abcd become "dcba4321".
std::string new_bridge_key() {
  std::random_device source;
  std::string key;
  for (int part = 0; part < 4; ++part) {
    std::uint32_t bits = source();
    for (int digit = 0; digit < 8; ++digit, bits >>= 4U) key += "0123456789abcdef"[bits & 0xfU];
  }
  return key;
}

std::string bridge_script(std::string_view label, std::string_view key) {
  std::string body(BRIDGE_BODY);
  // Only the key goes through js_string; the other placeholders are put in as they stand.
  replace_all(body, "@KEY@", js_string(key));
  replace_all(body, "@HANDLER@", BRIDGE_HANDLER);
  replace_all(body, "@DELIVER@", EVENT_DELIVERY_FUNCTION);
  replace_all(body, "@API@", page_api_script(label));
  // The wrapper keeps key, post and invoke local to the closure, so page scripts reach them only
  // through what the bridge publishes.
  return "(() => {\n  'use strict';" + body + "})();\n";
}

std::string_view media_source_script() { return MEDIA_SHIM; }

// For event "ready" and payload {"n":1} this gives globalThis.__PELORYN_DELIVER__?.(<"ready" as a
// JS string>, {"n":1}); the payload is pasted in as it stands, so it must be JSON text.
std::string event_delivery_script(std::string_view event, std::string_view payload_json) {
  return std::string("globalThis.") + std::string(EVENT_DELIVERY_FUNCTION) + "?.(" +
         js_string(event) + ", " + std::string(payload_json) + ");";
}

}  // namespace peloryn::shell::gtk
