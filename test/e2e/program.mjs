// One run of the real program on an X display of its own size, started by
// WebKitWebDriver inside a Session (whose folders outlive the run, so that a
// later run starts from what an earlier one left). Everything a run starts
// is ended by `stop()`, and by the session's own stop when a step fails.

import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { Session, childNamed, freePort, processTree, root, until } from './session.mjs';
import { WebDriver } from './webdriver.mjs';
import { geometry, windowsTitled } from './desktop.mjs';

export const buildDir = process.env.PELORYN_BUILD_DIR ?? path.join(root, 'build');
export const program = path.join(buildDir, 'desktop/peloryn');
export const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());

// The page's own fit: what the widget page asks `fit_widget` for.
export const FIT_OF_PAGE = `const box = document.getElementById('stack').getBoundingClientRect();
  const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
  return { width: clamp(Math.ceil(box.width), 200, 480), height: clamp(Math.ceil(box.height), 60, 900) };`;

// An Xvfb of the given size; its display number comes back on a pipe, so no
// number is guessed.
async function startDisplay(session, width, height) {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  xvfb.ended = new Promise((resolve) => xvfb.on('exit', (code, signal) => resolve({ code, signal })));
  session.children.push(xvfb);
  let text = '';
  xvfb.stdio[3].on('data', (chunk) => { text += chunk; });
  const number = await until('the X display', () => {
    if (xvfb.exitCode !== null) throw new Error('Xvfb ended');
    return /^\d+\n/.test(text) && text.trim();
  }, { timeout: 20000 });
  return { xvfb, display: `:${number}` };
}

export class ProgramRun {
  static async start(session, { width = 1280, height = 800 } = {}) {
    const self = new ProgramRun();
    self.session = session;
    const { xvfb, display } = await startDisplay(session, width, height);
    self.xvfb = xvfb;
    self.env = { ...session.env, DISPLAY: display };
    const port = await freePort();
    self.webdriver = session.start('WebKitWebDriver', [`--port=${port}`], { ...self.env, PELORYN_AUTOMATION: '1' });
    self.driver = new WebDriver(`http://127.0.0.1:${port}`);
    await until('WebKitWebDriver', async () => (await fetch(`${self.driver.base}/status`)).ok);
    const started = await self.driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] } } },
    });
    self.driver.session = started.sessionId;
    self.pid = childNamed(self.webdriver.pid, 'peloryn');
    if (!(self.pid > 0)) throw new Error('the program does not run under the driver');
    session.adopt(self.pid);
    return self;
  }

  get widgetId() {
    const ids = windowsTitled('Peloryn', this.env);
    return ids.length === 1 ? ids[0] : 0;
  }

  geometry() { return geometry(this.widgetId, this.env); }

  // The page of each window by its label, once both (or the widget alone)
  // are under the driver.
  async pages(count) {
    this.handles = await pageHandles(this.driver, count);
    return this.handles;
  }

  async inPage(label, body, ...args) {
    await this.driver.switchTo(this.handles[label]);
    return this.driver.run(body, ...args);
  }

  // Fully up: the widget page has drawn its card in `cardState` and the
  // window has the size the page asked for; with `setup`, the settings page
  // has finished its start as well.
  async fullyUp({ cardState, setup = false }) {
    await until('the widget window', () => this.widgetId !== 0 && this.geometry().mapped);
    await this.pages(setup ? 2 : 1);
    await until(`the widget card ${cardState}`, () => this.inPage('widget',
      `return document.getElementById('card').dataset.state === ${JSON.stringify(cardState)};`));
    if (setup) {
      await until('the settings page', () => this.inPage('setup', "return document.body.dataset.state === 'ready';"));
    }
    await this.fitted();
  }

  // Waits until the window's geometry is the page's fit; answers both.
  async fitted() {
    let last;
    return until('the window to take the page\'s fit', async () => {
      const fit = await this.inPage('widget', FIT_OF_PAGE);
      const seen = this.geometry();
      last = { fit, seen };
      return seen.width === fit.width && seen.height === fit.height && last;
    }).catch((error) => { throw new Error(`${error.message}: ${JSON.stringify(last)}`); });
  }

  async stop() {
    await this.driver.close();
    const tree = processTree(this.pid);
    for (const pid of tree) {
      try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ }
    }
    const alive = (pid) => existsSync(`/proc/${pid}`) && !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    await until('the program to end', () => !tree.some(alive), { timeout: 10000 });
    for (const child of [this.webdriver, this.xvfb]) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    await Promise.all([this.webdriver.ended, this.xvfb.ended]);
  }
}

// Starts the service, the notification daemon and the program; answers
// { session, driver, driverProcess, pid }. The caller stops the session.
// Another browser binary with its arguments runs under the same driver
// without the services.
export async function startProgram({ binary = program, args = [] } = {}) {
  if (!existsSync(binary)) throw new Error(`${binary} is not built`);
  const session = new Session();
  try {
    if (binary === program) {
      await session.startService(servicePort);
      await session.startDunst();
    }
    const driverPort = await freePort();
    const driverProcess = session.start('WebKitWebDriver', [`--port=${driverPort}`],
      { ...session.env, PELORYN_AUTOMATION: '1' });
    const driver = new WebDriver(`http://127.0.0.1:${driverPort}`);
    await until('WebKitWebDriver', async () => (await fetch(`${driver.base}/status`)).ok);
    const started = await driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    driver.session = started.sessionId;
    const pid = childNamed(driverProcess.pid, path.basename(binary));
    if (!(pid > 0)) throw new Error(`${path.basename(binary)} does not run under the driver`);
    session.adopt(pid);
    return { session, driver, driverProcess, pid };
  } catch (error) {
    await session.stop();
    throw error;
  }
}

// The driver's window handles by window label, once `count` pages are there.
export async function pageHandles(driver, count) {
  const all = await until(`${count} pages under the driver`, async () => {
    const found = await driver.windows();
    return found.length === count && found;
  });
  const handles = {};
  for (const handle of all) {
    await driver.switchTo(handle);
    handles[await driver.run('return __PELORYN__.window.label;')] = handle;
  }
  return handles;
}
