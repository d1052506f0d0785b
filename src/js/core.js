// Shared page helpers over the page bridge.
const bridge = globalThis.__PELORYN__;
export function invoke(command, args) {
  if (!bridge) return Promise.reject('bridge unavailable');
  return bridge.invoke(command, args);
}
