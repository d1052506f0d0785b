// What a start leaves of settings.json, with the real program on X displays
// of their own sizes (see program.mjs): a start that changes nothing writes
// nothing, whether the file reads well or holds one bad value, so a widget
// that was never moved keeps to the corner of whatever screen it starts
// on. And the widget window takes its page's fit as the card expands and
// collapses.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { Session, root, sleep } from './session.mjs';
import { ProgramRun, program } from './program.mjs';

const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };
// The window the user would notice a rewrite in; the program is idle well
// before its end.
const OBSERVED_MS = 10000;

let session;

before(async () => {
  assert.ok(existsSync(program), `${program} is not built`);
  session = new Session();
  await session.startService(servicePort);
});

after(async () => {
  if (session) await session.stop();
});

function putSettings(text) {
  mkdirSync(session.configDir, { recursive: true });
  writeFileSync(path.join(session.configDir, 'settings.json'), text);
}

// The folder holds settings.json with exactly these bytes, and nothing
// else, at every look through the window.
async function leftAsItWas(text) {
  const end = Date.now() + OBSERVED_MS;
  for (;;) {
    assert.deepEqual(readdirSync(session.configDir), ['settings.json']);
    assert.equal(readFileSync(path.join(session.configDir, 'settings.json'), 'utf8'), text);
    if (Date.now() > end) return;
    await sleep(250);
  }
}

test('a valid settings.json is not rewritten, and an unmoved widget keeps to the corner of a larger screen', async () => {
  const text = `${JSON.stringify({ city: LONDON, lang: 'en', notify: 10, sound: 'chime', theme: 'dark' }, null, 1)}\n`;
  putSettings(text);

  const small = await ProgramRun.start(session, { width: 1024, height: 768 });
  try {
    await small.fullyUp({ cardState: 'ready' });
    const placed = small.geometry();
    assert.deepEqual({ x: placed.x, y: placed.y }, { x: 1024 - 324, y: 24 });
    await leftAsItWas(text);
  } finally {
    await small.stop();
  }

  const large = await ProgramRun.start(session, { width: 1600, height: 1000 });
  try {
    await large.fullyUp({ cardState: 'ready' });
    const placed = large.geometry();
    assert.deepEqual({ x: placed.x, y: placed.y }, { x: 1600 - 324, y: 24 });
    assert.equal(readFileSync(path.join(session.configDir, 'settings.json'), 'utf8'), text);
  } finally {
    await large.stop();
  }
});

test('a settings.json with one bad value is left as it is', async () => {
  // Reads as the defaults (no city), so the settings window opens too.
  const text = JSON.stringify({ city: LONDON, notify: '5' });
  putSettings(text);
  const started = await ProgramRun.start(session);
  try {
    await started.fullyUp({ cardState: 'empty', setup: true });
    await leftAsItWas(text);
  } finally {
    await started.stop();
  }
});

test('the widget window takes the page\'s fit as the card expands and collapses', async () => {
  putSettings(JSON.stringify({ city: LONDON }));
  const started = await ProgramRun.start(session);
  try {
    await started.fullyUp({ cardState: 'ready' });
    const collapsed = await started.fitted();
    const toggle = "return __PELORYN__.invoke('event:emit', { event: 'toggle-expand', payload: null, target: 'widget' }).then(() => true);";

    await started.inPage('widget', toggle);
    const expanded = await started.fitted();
    assert.ok(expanded.seen.height > collapsed.seen.height, JSON.stringify({ collapsed, expanded }));
    assert.equal(await started.inPage('widget', "return document.getElementById('full').hidden;"), false);

    await started.inPage('widget', toggle);
    const again = await started.fitted();
    assert.deepEqual(again.seen, collapsed.seen);
    assert.equal(await started.inPage('widget', "return document.getElementById('full').hidden;"), true);
  } finally {
    await started.stop();
  }
});
