// Records what the bridge brings to the page, for the test program to read.
const bridge = globalThis.__PELORYN__;
const record = {
  bridgeAtStart: typeof bridge,
  label: bridge?.window?.label,
  received: [],
  listening: false,
  loaded: true,
};
window.testPage = record;
if (bridge) {
  bridge.listen('ping', (event) => record.received.push(event)).then((unlisten) => {
    record.listening = true;
    record.unlisten = unlisten;
  }, (error) => {
    record.listenError = error;
  });
}
