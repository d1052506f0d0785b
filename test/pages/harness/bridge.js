// The test-side page bridge: an object of the shell's shape, defined before
// any page script runs, that answers commands from fixtures and records
// every call. The test drives it through `globalThis.__PELORYN_TEST__`:
// events sent to the page, held answers released in any order, answers
// changed while the page runs.
//
// An answer is { value } or { error } (the error text), optionally with
// `hold: true` (kept pending until released). An answer may also pick by an
// argument: { by: "month", cases: { "2025-03": answer }, otherwise: answer };
// `by` may name a path into the arguments, such as "settings.city.slug".
// A command without an answer is refused as the native side would.

function installBridge(config) {
  const answers = { ...config.answers };
  const calls = [];
  const handlers = new Map();
  const held = new Map();
  let nextId = 1;

  const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

  function pick(answer, args) {
    if (answer && answer.by) {
      const key = answer.by.split('.').reduce((value, name) => (value == null ? undefined : value[name]), args);
      return pick(Object.prototype.hasOwnProperty.call(answer.cases, key)
        ? answer.cases[key] : answer.otherwise, args);
    }
    return answer;
  }

  function settle(answer, resolve, reject) {
    if ('error' in answer) reject(answer.error);
    else resolve(copy(answer.value));
  }

  function invoke(command, args) {
    const id = nextId++;
    calls.push({ id, kind: 'invoke', command, args: copy(args) });
    const answer = pick(answers[command], args) ?? { error: `command ${command} not found` };
    return new Promise((resolve, reject) => {
      if (answer.hold) held.set(id, () => settle(answer, resolve, reject));
      else settle(answer, resolve, reject);
    });
  }

  function listen(event, handler) {
    calls.push({ id: nextId++, kind: 'listen', event });
    if (!handlers.has(event)) handlers.set(event, new Set());
    handlers.get(event).add(handler);
    return Promise.resolve(() => handlers.get(event).delete(handler));
  }

  function windowOp(op) {
    return () => {
      calls.push({ id: nextId++, kind: 'window', op });
      const failure = config.windowFailures?.[op];
      return failure ? Promise.reject(failure) : Promise.resolve();
    };
  }

  const bridge = Object.freeze({
    invoke,
    listen,
    window: Object.freeze({
      label: config.label ?? 'widget',
      startDragging: windowOp('startDragging'),
      close: windowOp('close'),
    }),
  });
  Object.defineProperty(globalThis, '__PELORYN__', {
    value: bridge, writable: false, configurable: false, enumerable: false,
  });

  Object.defineProperty(globalThis, '__PELORYN_TEST__', {
    value: Object.freeze({
      calls: () => copy(calls),
      clearCalls: () => { calls.length = 0; },
      emit(event, payload) {
        for (const handler of handlers.get(event) ?? []) handler({ event, payload });
        return handlers.get(event)?.size ?? 0;
      },
      held: () => [...held.keys()],
      release(id) {
        const run = held.get(id);
        if (!run) throw new Error(`no held answer ${id}`);
        held.delete(id);
        run();
      },
      setAnswer(command, answer) { answers[command] = answer; },
    }),
    writable: false, configurable: false, enumerable: false,
  });
}

export function bridgeScript(config) {
  return `(${installBridge.toString()})(${JSON.stringify(config)});`;
}
