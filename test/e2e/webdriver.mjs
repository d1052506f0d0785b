// A minimal W3C WebDriver client for WebKitWebDriver, attached to a program
// that is already running with its remote inspector open (targetAddr and
// targetPort), so that the test owns the program's process.

export class WebDriver {
  constructor(base) {
    this.base = base;
    this.session = null;
  }

  async request(method, path, body) {
    const response = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(120000),
    });
    const answer = await response.json();
    if (!response.ok) {
      const detail = answer?.value?.message ?? JSON.stringify(answer);
      throw new Error(`WebDriver ${method} ${path}: ${response.status} ${detail}`);
    }
    return answer.value;
  }

  async attach(targetPort) {
    const value = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          'webkitgtk:browserOptions': { targetAddr: '127.0.0.1', targetPort },
        },
      },
    });
    this.session = value.sessionId;
    return value;
  }

  command(method, path, body) {
    return this.request(method, `/session/${this.session}${path}`, body);
  }

  windows() { return this.command('GET', '/window/handles'); }
  current() { return this.command('GET', '/window'); }
  switchTo(handle) { return this.command('POST', '/window', { handle }); }

  // The body of an async function: `return` gives the answer.
  run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((value) => done({ value }), (error) => done({ error: String(error) }));`;
    return this.command('POST', '/execute/async', { script, args }).then((answer) => {
      if (answer && 'error' in answer) throw new Error(`page script failed: ${answer.error}`);
      return answer?.value;
    });
  }

  async close() {
    if (!this.session) return;
    const session = this.session;
    this.session = null;
    await this.request('DELETE', `/session/${session}`).catch(() => {});
  }
}
