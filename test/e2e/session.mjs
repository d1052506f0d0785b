// The desktop session of an end-to-end run: a temporary HOME with its XDG
// folders, the local prayer-time service, the notification daemon, a watch
// on the X root window and WebKitWebDriver. Everything started here is
// stopped by `stop()`, also when a step fails.

import { spawn, spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls `probe` until it answers something truthy; never a fixed long sleep.
export async function until(what, probe, { timeout = 60000, every = 100 } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what} (last: ${last})`);
    await sleep(every);
  }
}

export function run(command, args, options = {}) {
  const result = spawnSync(command, args, { encoding: 'utf8', timeout: 15000, ...options });
  return { code: result.status, out: result.stdout ?? '', err: result.stderr ?? '' };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

export class Session {
  // `cacheHome`: an XDG cache folder kept across sessions (shader and
  // GStreamer caches), so that repeated measurements start warm.
  constructor({ cacheHome } = {}) {
    this.children = [];
    this.adopted = [];
    this.work = mkdtempSync(path.join(tmpdir(), 'peloryn-e2e-'));
    const home = path.join(this.work, 'home');
    this.env = {
      ...process.env,
      HOME: home,
      XDG_CONFIG_HOME: path.join(home, '.config'),
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: cacheHome ?? path.join(home, '.cache'),
      XDG_RUNTIME_DIR: path.join(this.work, 'runtime'),
    };
    // A test run keeps no shader cache: a web process that outlives the
    // program would still be writing one while the folder is removed.
    if (!cacheHome) this.env.MESA_SHADER_CACHE_DISABLE = 'true';
    delete this.env.PELORYN_AUTOMATION;
    for (const key of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_RUNTIME_DIR']) {
      mkdirSync(this.env[key], { recursive: true });
    }
    chmodSync(this.env.XDG_RUNTIME_DIR, 0o700);
  }

  get configDir() { return path.join(this.env.XDG_CONFIG_HOME, 'com.peloryn.desktop'); }
  get dataDir() { return path.join(this.env.XDG_DATA_HOME, 'com.peloryn.desktop'); }

  // A child whose output is kept in `.out`; stopped by stop().
  start(command, args, env = this.env) {
    const child = spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    child.out = '';
    child.stdout.on('data', (chunk) => { child.out += chunk; });
    child.stderr.on('data', (chunk) => { child.out += chunk; });
    child.ended = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    this.children.push(child);
    return child;
  }

  async startService(port, extra = []) {
    const service = this.start(process.execPath, [path.join(root, 'service/main.mjs'), '--port', String(port), ...extra]);
    await until('the local service', () => {
      if (service.exitCode !== null) throw new Error(`the service ended: ${service.out}`);
      return service.out.includes('listening on');
    }, { timeout: 60000 });
    return service;
  }

  async startDunst() {
    this.start('dunst', []);
    // Asked without dunstctl, which would have the bus start a second daemon.
    await until('the notification daemon', () => run('gdbus', ['call', '--session', '--dest',
      'org.freedesktop.DBus', '--object-path', '/org/freedesktop/DBus', '--method',
      'org.freedesktop.DBus.NameHasOwner', 'org.freedesktop.Notifications'], { env: this.env }).out.includes('true'));
  }

  // CreateNotify, ConfigureNotify and MapNotify of every top-level window.
  watchRoot() {
    this.rootEvents = this.start('xev', ['-root', '-event', 'substructure']);
    return this.rootEvents;
  }

  // A process started by one of ours (the program under the driver, with
  // its web processes): ended by stop() as well.
  adopt(pid) { this.adopted.push(pid); }

  async stop() {
    // The program's web and network processes go with it.
    this.adopted = [...new Set(this.adopted.flatMap((pid) => processTree(pid)))];
    const alive = (pid) => existsSync(`/proc/${pid}`) && !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
    for (const pid of this.adopted) {
      try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ }
    }
    await until('adopted processes to end', () => !this.adopted.some(alive), { timeout: 5000 }).catch(() => {
      for (const pid of this.adopted) {
        try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
      }
    });
    for (const child of this.children.reverse()) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    }
    await Promise.race([Promise.all(this.children.map((c) => c.ended)), sleep(5000)]);
    for (const child of this.children) {
      if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    }
    try {
      rmSync(this.work, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
    } catch (error) {
      // The runs themselves are done and checked; a stray writer only costs
      // a leftover temporary folder.
      console.warn(`e2e: could not remove ${this.work}: ${error.message}`);
    }
  }
}

// Root-window events for one window, in the order the X server sent them.
export function rootEventsOf(log, windowId) {
  const hex = `0x${windowId.toString(16)}`;
  const events = [];
  for (const block of log.split(/\n\s*\n/)) {
    const kind = block.match(/^\s*(\w+) event/);
    if (!kind) continue;
    if (!new RegExp(`window ${hex}\\b`).test(block.replace(/^[^\n]*\n/, ''))) continue;
    const at = block.match(/\((-?\d+),(-?\d+)\)/);
    events.push({ kind: kind[1], x: at ? Number(at[1]) : null, y: at ? Number(at[2]) : null });
  }
  return events;
}

function parents() {
  const found = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      found.set(Number(entry), {
        ppid: Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]),
        command: stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')')),
      });
    } catch { /* ended meanwhile */ }
  }
  return found;
}

// `pid` and all its descendants.
export function processTree(pid) {
  const all = parents();
  const tree = [pid];
  for (let i = 0; i < tree.length; i += 1) {
    for (const [child, { ppid }] of all) if (ppid === tree[i]) tree.push(child);
  }
  return tree;
}

// The pid of the child of `parent` whose command name is `name`, or 0.
export function childNamed(parent, name) {
  for (const [pid, { ppid, command }] of parents()) {
    if (ppid === parent && command === name.slice(0, 15)) return pid;
  }
  return 0;
}

export function readJson(file) { return JSON.parse(readFileSync(file, 'utf8')); }
