// What the settings page tests share: one server and one browser per test
// file, a small city index, month documents that answer the preview, and
// the page opened with the "setup" window's bridge.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import {
  SRC_ROOT, openPage, waitUntil, invocations, settingsFor,
} from './harness/index.js';

export const table = (lang) => JSON.parse(readFileSync(path.join(SRC_ROOT, 'i18n', `${lang}.json`), 'utf8'));
export const EN = table('en');
export const LANGS = ['en', 'fr', 'de', 'nl', 'tr', 'ar', 'ur', 'sv', 'da'];

// [name, region, path, lat, lng, tz, country]
export const row = (name, region, urlPath, lat, lng, tz = 'Europe/Berlin', country = 'DE') =>
  [name, region, urlPath, lat, lng, tz, country];

export const BERLIN = row('Berlin', 'Berlin', '/de/deutschland/berlin/', 52.52, 13.405);
export const KARACHI = row('Karachi', 'Sindh', '/pakistan/karachi/', 24.8607, 67.0011, 'Asia/Karachi', 'PK');
export const LAHORE = row('Lahore', 'Punjab', '/ur/pakistan/lahore/', 31.5497, 74.3436, 'Asia/Karachi', 'PK');
export const ZURICH = row('Zürich', 'Zürich', '/schweiz/zuerich/', 47.3769, 8.5417, 'Europe/Zurich', 'CH');
export const BIRMINGHAM = row('Birmingham', 'England', '/united-kingdom/birmingham/', 52.4862, -1.8904, 'Europe/London', 'GB');
export const INDEX = [KARACHI, LAHORE, ZURICH, BERLIN, BIRMINGHAM];

// A preview answer: the service's month document as the page reads it.
export function preview(cityRow, {
  name = cityRow[0], region = cityRow[1], countryName = `${cityRow[6]}-land`,
  slug = slugOfRow(cityRow), calc = {},
} = {}) {
  return {
    v: 1,
    month: '2025-03',
    generated: 1741000000,
    city: { slug, name, region, countryName, tz: cityRow[5] },
    calc: {
      methodLabel: 'Service label', asr: 'standard', jafariaOffered: true,
      defaultMethod: 'MuslimWorldLeague', defaultAsr: 'standard', ...calc,
    },
    qibla: { bearing: 120 },
    days: [],
  };
}

function slugOfRow(cityRow) {
  const parts = cityRow[2].split('/').filter(Boolean);
  if (LANGS.includes(parts[0])) parts.shift();
  return parts.join('/');
}

// The settings of a first start: no city, the defaults as normalised.
export const FIRST_START = settingsFor({ city: null, sound: 'off', adhan: false });

// Answers of the setup window: the settings, app_info, the index and a
// preview per city slug.
export function setupAnswers({
  settings = {}, info = { version: '0.1.7', vibrancy: false }, index = INDEX, previews = [INDEX[0]],
} = {}) {
  const cases = {};
  for (const item of previews) {
    const doc = Array.isArray(item) ? preview(item) : item;
    cases[doc.city.slug] = { value: doc };
  }
  return {
    get_settings: { value: { ...settingsFor(), ...settings } },
    app_info: info instanceof Error ? { error: info.message } : { value: info },
    city_index: Array.isArray(index) ? { value: index } : index,
    locate: { value: { ok: true, lat: 52.52, lng: 13.405 } },
    preview_times: { by: 'settings.city.slug', cases, otherwise: { error: 'HTTP 404 Not Found' } },
    save_settings: { value: null },
  };
}

export { startEnvironment } from './harness/index.js';

export async function openSetup(env, {
  settings, info, index, previews, answers, hash = '', wait = 'ready', ...options
} = {}) {
  const opened = await openPage(env.browser, env.server, {
    pagePath: `setup.html${hash}`,
    now: '2025-03-14T09:00:00Z',
    label: 'setup',
    viewport: { width: 460, height: 720 },
    answers: answers ?? setupAnswers({ settings, info, index, previews }),
    waitFor: false,
    ...options,
  });
  if (wait) await waitUntil(opened.page, (s) => document.body.dataset.state === s, wait);
  // The index is asked without waiting; its answer lands before the next task.
  await settle(opened.page);
  return opened;
}

export const text = (page, selector) => page.locator(selector).first().evaluate((n) => n.textContent);

export async function type(page, query) {
  await page.fill('#q', query);
}

export const resultTexts = (page) => page.$$eval('#results li', (items) => items.map((li) => li.textContent));

export async function lastArgs(page, command) {
  return (await invocations(page, command)).at(-1)?.args;
}

// The ids of held answers of one command, oldest first.
export async function heldOf(page, command) {
  const held = await page.evaluate(() => globalThis.__PELORYN_TEST__.held());
  const ids = new Set((await invocations(page, command)).map((c) => c.id));
  return held.filter((id) => ids.has(id));
}

// The bridge answers on microtasks, which have all run once a new task of
// the page (this evaluation) starts; the page's timers are on a paused clock.
export const settle = (page) => page.evaluate(() => null);
