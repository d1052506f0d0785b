// The real program end to end, under Xvfb with a session bus (see
// scripts/test.d/80-e2e.sh): the widget window, the per-user files, the page
// bridge in both pages, a sound, the single instance, the tray's manual
// update check and its notification. One program run serves every step, in
// order; each step waits by polling for what it checks.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { Session, childNamed, freePort, readJson, root, rootEventsOf, run, until } from './session.mjs';
import { WebDriver } from './webdriver.mjs';
import { busNameOf, clickMenuItem, findWindows, geometry, menuItems, menuPathOf, windowsTitled, xprop } from './desktop.mjs';

const buildDir = process.env.PELORYN_BUILD_DIR ?? path.join(root, 'build');
const program = path.join(buildDir, 'desktop/peloryn');
const artifacts = path.join(buildDir, 'e2e');
const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());
const version = readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8').match(/project\(peloryn VERSION ([\d.]+)/)[1];
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };

let session;
let driver;
let handles;  // WebDriver window handle by window label
let programPid;
let widgetId;

async function inPage(label, body, ...args) {
  await driver.switchTo(handles[label]);
  return driver.run(body, ...args);
}

before(async () => {
  assert.ok(existsSync(program), `${program} is not built`);
  mkdirSync(artifacts, { recursive: true });
  session = new Session();
  // The service publishes the program's own version: the manual check then
  // posts "up to date" (a newer one would open the download page instead).
  await session.startService(servicePort);
  await session.startDunst();
  session.watchRoot();
  const driverPort = await freePort();
  const webdriver = session.start('WebKitWebDriver', [`--port=${driverPort}`],
    { ...session.env, PELORYN_AUTOMATION: '1' });
  driver = new WebDriver(`http://127.0.0.1:${driverPort}`);
  await until('WebKitWebDriver', async () => (await fetch(`${driver.base}/status`)).ok);
  // The driver starts the program itself and hands it the environment.
  const started = await driver.request('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] } } },
  });
  driver.session = started.sessionId;
  programPid = childNamed(webdriver.pid, 'peloryn');
  assert.ok(programPid > 0, 'the program runs under the driver');
  session.adopt(programPid);
});

after(async () => {
  if (driver) await driver.close();
  if (session) await session.stop();
});

test('the widget window is placed while hidden, then shown, with the desktop hints', async () => {
  const [id] = await until('the widget window', () => windowsTitled('Peloryn', session.env).length === 1 && windowsTitled('Peloryn', session.env));
  widgetId = id;
  // No window manager: the work area is the whole 1280x800 screen, and the
  // default place at scale 1 is 324 px left of its right edge, 24 px down.
  const placed = { x: 1280 - 324, y: 24 };
  const shown = geometry(widgetId, session.env);
  assert.deepEqual({ x: shown.x, y: shown.y, mapped: shown.mapped }, { ...placed, mapped: true });
  const events = await until('the map of the widget', () => {
    const seen = rootEventsOf(session.rootEvents.out, widgetId);
    return seen.some((e) => e.kind === 'MapNotify') && seen;
  });
  const mapAt = events.findIndex((e) => e.kind === 'MapNotify');
  assert.equal(events[0].kind, 'CreateNotify');
  assert.ok(events.slice(0, mapAt).some((e) => e.kind === 'ConfigureNotify' && e.x === placed.x && e.y === placed.y),
    `moved to its place before it was mapped: ${JSON.stringify(events)}`);

  const props = xprop(widgetId, session.env);
  assert.match(props, /_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_NORMAL\n/);
  const state = props.match(/_NET_WM_STATE\(ATOM\) = (.*)/)?.[1] ?? '';
  for (const hint of ['_NET_WM_STATE_BELOW', '_NET_WM_STATE_SKIP_TASKBAR', '_NET_WM_STATE_SKIP_PAGER']) {
    assert.ok(state.includes(hint), `${hint} in ${state}`);
  }
  assert.doesNotMatch(state, /_NET_WM_STATE_ABOVE/);
  assert.match(props, /Client accepts input or input focus: False/);
  assert.match(props, /_NET_WM_USER_TIME\(CARDINAL\) = 0\n/, 'not focused when shown');
  assert.match(props, /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = 0x2, 0x0,/, 'no decorations');
});

test('the first start writes the autostart entry, no settings.json, and opens the settings on the city', async () => {
  const entry = path.join(session.env.XDG_CONFIG_HOME, 'autostart/com.peloryn.desktop.desktop');
  const text = await until('the autostart entry', () => existsSync(entry) && readFileSync(entry, 'utf8'));
  assert.match(text, /^\[Desktop Entry\]\n/);
  assert.ok(text.includes(`\nExec=${program} --autostart\n`), text);

  await until('the settings window', () => windowsTitled('Peloryn settings', session.env).length === 1);
  const contexts = await until('both pages under the driver', async () => {
    const all = await driver.windows();
    return all.length === 2 && all;
  });
  handles = {};
  for (const handle of contexts) {
    await driver.switchTo(handle);
    handles[await driver.run('return __PELORYN__.window.label;')] = handle;
  }
  assert.deepEqual(Object.keys(handles).sort(), ['setup', 'widget']);
  assert.equal(await inPage('setup', 'return location.hash;'), '#city');
  // Both pages are up: nothing the user chose is there to be saved yet.
  await until('the settings page', () => inPage('setup', "return document.body.dataset.state === 'ready';"));
  assert.equal(existsSync(path.join(session.configDir, 'settings.json')), false);
});

test('page commands round trip and native events reach the pages', async () => {
  const info = await inPage('widget', "return __PELORYN__.invoke('app_info');");
  assert.equal(info.version, version);
  const refused = await inPage('widget', "return __PELORYN__.invoke('no_such_command').then(() => 'answered', (e) => e);");
  assert.match(refused, /no_such_command/);

  // open_settings with the settings window open sends "focus-section" to every page.
  await inPage('widget', `window.e2eSeen = [];
    await __PELORYN__.listen('focus-section', (e) => window.e2eSeen.push(e));
    await __PELORYN__.invoke('open_settings', { focus: 'city' });
    return true;`);
  const seen = await until('focus-section in the widget page', () => driver.run('return window.e2eSeen.length ? window.e2eSeen : null;'));
  assert.deepEqual(seen, [{ event: 'focus-section', payload: 'city' }]);

  // Saving a city from the settings page: settings.json, the window closes,
  // "settings-changed" reloads the widget, whose get_times fills the cache.
  await inPage('widget', 'window.e2eBeforeSave = true; return true;');
  const settings = await inPage('setup', "return __PELORYN__.invoke('get_settings');");
  // Not awaited in the page: the save closes the page's own window.
  await inPage('setup', "__PELORYN__.invoke('save_settings', { settings: arguments[0] }); return true;", { ...settings, city: LONDON });
  const settingsFile = path.join(session.configDir, 'settings.json');
  await until('the city in settings.json', () => readJson(settingsFile).city?.slug === LONDON.slug);
  await until('the settings window to close', () => windowsTitled('Peloryn settings', session.env).length === 0);
  handles = { widget: handles.widget };
  await driver.switchTo(handles.widget);
  await until('the widget page to reload', () => driver.run('return window.e2eBeforeSave === undefined;'));
  const cache = path.join(session.dataDir, 'cache');
  const times = await until('month files in the cache', () => existsSync(cache) &&
    readdirSync(cache).filter((f) => f.startsWith('times_united-kingdom~london_sunni_')).length > 0 && readdirSync(cache));
  for (const file of times.filter((f) => f.startsWith('times_'))) {
    const document = readJson(path.join(cache, file));
    assert.equal(document.v, 1);
    assert.ok(Array.isArray(document.days) && document.days.length >= 28, file);
  }
  const card = await until('the widget to show London', () => driver.run(
    "const c = document.getElementById('card'); return c.dataset.state === 'ready' && [c.dataset.state, document.getElementById('city').textContent];"));
  assert.match(card[1], /London/);
});

test('a sound asked for by "play-sound" reaches its playing state', async () => {
  const played = await inPage('widget', `
    const adhan = document.getElementById('adhan');
    const playing = new Promise((resolve) => {
      const timer = setTimeout(() => resolve({ timeout: true, error: adhan.error?.code ?? null }), 15000);
      adhan.addEventListener('playing', () => { clearTimeout(timer); resolve({ playing: !adhan.paused, blob: adhan.src.startsWith('blob:') }); }, { once: true });
    });
    await __PELORYN__.invoke('event:emit', { event: 'play-sound', payload: 'sunni', target: 'widget' });
    const state = await playing;
    const stop = document.getElementById('stop');
    const shownBy = Date.now() + 10000;
    while (stop.hidden && Date.now() < shownBy) await new Promise((resolve) => setTimeout(resolve, 20));
    state.stopShown = !stop.hidden;
    return state;`);
  assert.deepEqual(played, { playing: true, blob: true, stopShown: true });
});

test('shell operations outside the page capability are refused', async () => {
  const answers = await inPage('widget', `
    const refused = (name, args) => __PELORYN__.invoke(name, args).then(() => 'allowed', (e) => e);
    return [await refused('process:exit', {}), await refused('autostart:enable', {}),
            await refused('opener:open_url', { url: 'https://elsewhere.invalid/' })];`);
  assert.match(answers[0], /not allowed on window `widget`/);
  assert.match(answers[1], /not allowed on window `widget`/);
  assert.match(answers[2], /not allowed on window `widget`/);
  assert.ok(existsSync(path.join(session.env.XDG_CONFIG_HOME, 'autostart/com.peloryn.desktop.desktop')));
});

test('a screenshot of the widget window is saved', async () => {
  await driver.switchTo(handles.widget);
  const png = Buffer.from(await driver.command('GET', '/screenshot'), 'base64');
  assert.equal(png.subarray(1, 4).toString(), 'PNG');
  writeFileSync(path.join(artifacts, 'widget.png'), png);
  const x = run('import', ['-window', String(widgetId), path.join(artifacts, 'widget-x11.png')], { env: session.env });
  assert.equal(x.code, 0, x.err);
});

test('a second launch exits 0 and opens the settings window of the first', async () => {
  const second = session.start(program, ['--autostart']);
  const ended = await Promise.race([second.ended, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 60000))]);
  assert.deepEqual(ended, { code: 0, signal: null });
  await until('the settings window again', () => windowsTitled('Peloryn settings', session.env).length === 1);
  assert.equal(windowsTitled('Peloryn', session.env).length, 1, 'one widget window');
  assert.deepEqual(findWindows(['--pid', String(second.pid)], session.env), []);
});

test('the tray menu\'s update check posts a notification', async () => {
  const bus = await until('the program on the session bus', () => busNameOf(programPid, session.env));
  const menuPath = await until('the exported tray menu', () => menuPathOf(bus, session.env));
  const items = await until('the tray menu items', () => {
    const found = menuItems(bus, menuPath, session.env);
    return found.length > 0 && found;
  });
  const updates = items.find((item) => item.label === 'Check for updates');
  assert.ok(updates, JSON.stringify(items));
  const clicked = clickMenuItem(bus, menuPath, updates.id, session.env);
  assert.equal(clicked.code, 0, clicked.err);
  // A shown notification reaches the daemon's history once closed.
  const posted = await until('the notification in the daemon', () => {
    run('dunstctl', ['close-all'], { env: session.env });
    const history = JSON.parse(run('dunstctl', ['history'], { env: session.env }).out);
    return history.data.flat().find((n) => n.body?.data === 'Peloryn is up to date.');
  });
  assert.equal(posted.summary.data, 'Peloryn');
});

test('the tray menu\'s sound item turns the reminder sound off and on', async () => {
  const bus = await until('the program on the session bus', () => busNameOf(programPid, session.env));
  const settingsFile = path.join(session.configDir, 'settings.json');
  const soundItem = () => {
    const menuPath = menuPathOf(bus, session.env);
    const item = menuPath && menuItems(bus, menuPath, session.env).find((i) => i.label === 'Play a sound with reminders');
    return item ? { menuPath, ...item } : null;
  };
  const start = await until('the sound item', soundItem);
  assert.equal(start.checked, readJson(settingsFile).sound !== 'off');
  // Each click flips the stored sound, and the rebuilt menu shows the new mark.
  for (const expected of start.checked ? ['off', 'chime'] : ['chime', 'off']) {
    const item = await until('the sound item', soundItem);
    const clicked = clickMenuItem(bus, item.menuPath, item.id, session.env);
    assert.equal(clicked.code, 0, clicked.err);
    await until(`sound "${expected}" in settings.json`, () => readJson(settingsFile).sound === expected);
    await until(`the mark for "${expected}"`, () => soundItem()?.checked === (expected !== 'off'));
  }
});
