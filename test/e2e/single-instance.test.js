// Two starts of the real program at the same instant (see
// scripts/test.d/80-e2e.sh: one X display and one session bus for both),
// ten times over: each time the copy that gets the instance name keeps
// running with its settings window open, and the other hands its launch
// over and ends with 0. The settings hold a city, so that a start opens no
// settings window of its own: the one that opens is the hand-over's, which
// reaches the first copy before its setup step has run (it is kept until
// then).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { Session, processTree, until } from './session.mjs';
import { program, servicePort } from './program.mjs';
import { findWindows, windowsTitled } from './desktop.mjs';

const PAIRS = 10;
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };
// A pair's whole start, hand-over included, on a loaded 2-core machine.
const START_MS = 30000;

let session;

before(async () => {
  assert.ok(existsSync(program), `${program} is not built`);
  session = new Session();
  await session.startService(servicePort);
  mkdirSync(session.configDir, { recursive: true });
  writeFileSync(path.join(session.configDir, 'settings.json'),
    `${JSON.stringify({ city: LONDON, lang: 'en', notify: 10, sound: 'off', theme: 'dark' })}\n`);
});

after(async () => {
  if (session) await session.stop();
});

const running = (child) => child.exitCode === null && child.signalCode === null;
const alive = (pid) => existsSync(`/proc/${pid}`) && !/\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));

// The visible top-level windows of process `pid` titled exactly `title`.
function windowsOf(pid, title) {
  return findWindows(['--all', '--onlyvisible', '--pid', String(pid), '--name', `^${title}$`], session.env);
}

// Ends the program and its web processes, and waits until all are gone, so
// that the next pair finds neither its instance name nor its windows.
async function end(child) {
  const tree = processTree(child.pid);
  for (const pid of tree) {
    try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ }
  }
  await until('the program and its web processes to end', () => !tree.some(alive), { timeout: 10000 });
  await child.ended;
}

test(`${PAIRS} pairs of starts at the same instant leave one program each, with its settings window open`, async () => {
  for (let pair = 1; pair <= PAIRS; pair += 1) {
    // Spawned back to back: both reach the instance name within a few ms.
    const copies = [session.start(program, []), session.start(program, [])];
    const told = () => copies.map((c, i) => `copy ${i} (pid ${c.pid}, exit ${c.exitCode}/${c.signalCode}): ${c.out}`).join('\n');
    try {
      let timer;
      const first = await Promise.race([
        ...copies.map((copy, index) => copy.ended.then((how) => ({ index, ...how }))),
        new Promise((resolve) => { timer = setTimeout(() => resolve({ index: -1 }), START_MS); }),
      ]);
      clearTimeout(timer);
      assert.notEqual(first.index, -1, `pair ${pair}: neither copy ended within ${START_MS} ms\n${told()}`);
      assert.deepEqual({ code: first.code, signal: first.signal }, { code: 0, signal: null },
        `pair ${pair}: the copy that ended\n${told()}`);
      const kept = copies[1 - first.index];
      await until(`pair ${pair}: the settings window of the running copy`,
        () => windowsOf(kept.pid, 'Peloryn settings').length === 1, { timeout: START_MS })
        .catch((error) => { throw new Error(`${error.message}\n${told()}`); });
      await until(`pair ${pair}: its widget window`, () => windowsOf(kept.pid, 'Peloryn').length === 1, { timeout: START_MS });
      assert.ok(running(kept), `pair ${pair}: the copy with the name still runs\n${told()}`);
      assert.equal(windowsTitled('Peloryn', session.env).length, 1, `pair ${pair}: one widget window`);
      assert.equal(windowsTitled('Peloryn settings', session.env).length, 1, `pair ${pair}: one settings window`);
      assert.deepEqual(findWindows(['--pid', String(copies[first.index].pid)], session.env), [],
        `pair ${pair}: the copy that handed over left no window`);
    } finally {
      for (const copy of copies) if (running(copy)) await end(copy);
    }
  }
});
