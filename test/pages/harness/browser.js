// Debian's headless chromium through playwright-core (never a downloaded
// browser), and pages opened with the test-side bridge, a fixed clock and a
// chosen time zone, so no test depends on the machine's zone or the real
// date.
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { bridgeScript } from './bridge.js';
import { REPO_ROOT } from './server.js';

// The headless shell, not the whole browser: a new context of the whole
// browser also starts renderers for its own window's interface, three to
// four times the processor time of a test.
export const CHROMIUM = process.env.PELORYN_CHROMIUM ?? '/usr/bin/chromium-headless-shell';
export const SCREENSHOT_DIR = path.join(REPO_ROOT, 'build', 'page-screenshots');

export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      // The widget starts reminder sounds without a user gesture, as the
      // configured web view allows.
      '--autoplay-policy=no-user-gesture-required',
      // The headless shell does not read fontconfig's rendering settings;
      // Debian's are slight hinting, as the whole browser draws text.
      '--font-render-hinting=slight',
    ],
  });
}

// Opens `pagePath` of the server with the bridge answering `answers`. The
// clock stands still at `now` (ms or a date text) until the test moves it;
// `bridge: false` leaves the page without a bridge object.
export async function openPage(browser, server, {
  pagePath = 'index.html',
  now,
  timezoneId = 'UTC',
  colorScheme = 'light',
  reducedMotion = 'no-preference',
  viewport = { width: 480, height: 900 },
  deviceScaleFactor = 1,
  answers = {},
  bridge = true,
  windowFailures,
  label = 'widget',
  waitFor = true,
} = {}) {
  const context = await browser.newContext({
    timezoneId, colorScheme, reducedMotion, viewport, deviceScaleFactor, locale: 'en-GB',
  });
  // The clock is set on the context before it has a page: with no document
  // running it, pausing cannot find it already past `start` however slowly
  // the calls arrive, and each document the page loads starts at `start`
  // and paused, before its own scripts (and the bridge) run.
  const start = new Date(now).getTime();
  await context.clock.install({ time: start });
  await context.clock.pauseAt(start);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (bridge) await page.addInitScript({ content: bridgeScript({ answers, windowFailures, label }) });
  await page.goto(new URL(pagePath, server.url).href, { waitUntil: 'domcontentloaded' });
  if (waitFor) await waitUntil(page, () => document.getElementById('card')?.dataset.state !== 'loading');
  return { page, context, errors, close: () => context.close() };
}

// Polls from the test side: the page's own timers are under the fake clock.
export async function waitUntil(page, predicate, arg, { timeout = 30_000 } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    // A page that navigates meanwhile is asked again once it has loaded.
    const done = await page.evaluate(predicate, arg).catch((error) => {
      if (/context was destroyed|navigat/i.test(error.message)) return false;
      throw error;
    });
    if (done) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${predicate}`);
    await new Promise((resolve) => { setTimeout(resolve, 10); });
  }
}

// Runs the animation frames due on the page clock, then lets work that
// waits for the page's fonts finish (the widget's fit requests do both).
export async function flushFrames(page) {
  await page.clock.runFor(20);
  await page.evaluate(() => document.fonts.ready.then(() => null));
}

export const calls = (page) => page.evaluate(() => globalThis.__PELORYN_TEST__.calls());
export const invocations = async (page, command) =>
  (await calls(page)).filter((c) => c.kind === 'invoke' && (!command || c.command === command));
export const emit = (page, event, payload) =>
  page.evaluate(([e, p]) => globalThis.__PELORYN_TEST__.emit(e, p), [event, payload]);
export const release = (page, id) => page.evaluate((i) => globalThis.__PELORYN_TEST__.release(i), id);
export const setAnswer = (page, command, answer) =>
  page.evaluate(([c, a]) => globalThis.__PELORYN_TEST__.setAnswer(c, a), [command, answer]);
export const clearCalls = (page) => page.evaluate(() => globalThis.__PELORYN_TEST__.clearCalls());

// Saves a picture of the region around `selector` under the build folder.
export async function screenshot(page, name, selector = 'body', margin = 12) {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  const box = await page.locator(selector).boundingBox();
  const clip = {
    x: Math.max(0, box.x - margin), y: Math.max(0, box.y - margin),
    width: box.width + 2 * margin, height: box.height + 2 * margin,
  };
  const file = path.join(SCREENSHOT_DIR, `${name}.png`);
  await page.screenshot({ path: file, clip });
  return file;
}
