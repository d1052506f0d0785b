// What the widget page tests share: one server and one browser per test
// file, a widget opened at a wall-clock time in Karachi, and small readers.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import {
  SRC_ROOT, startEnvironment as startPages, openPage, flushFrames, cityTime, monthDocument, unix,
  widgetAnswers, KARACHI,
} from './harness/index.js';

const table = (lang) => JSON.parse(readFileSync(path.join(SRC_ROOT, 'i18n', `${lang}.json`), 'utf8'));
const english = table('en');
export const EN = english;

// Test languages: English with another countdown pattern, and a broken table.
function variant(lang, app) {
  return JSON.stringify({ ...english, lang, app: { ...english.app, ...app } });
}
export const TEST_TABLES = {
  '/i18n/zz.json': variant('zz', { in: 'left' }),
  '/i18n/zy.json': variant('zy', { in: '{t} left' }),
  '/i18n/zb.json': '{"lang": "zb", ',
  '/i18n/zq.json': JSON.stringify({ ...table('ar'), lang: 'zq', locale: 'ar-SA' }),
};

export const at = (date, time) => cityTime(KARACHI, date, time);

export const startEnvironment = (extra = {}) =>
  startPages({ extra: { ...TEST_TABLES, ...extra } });

// Opens the widget at `date` `time` in Karachi with the given months served
// (made `ageS` seconds before now unless `generated` is given).
export async function openWidget(env, {
  date, time, months = [date.slice(0, 7)], settings = {}, info, ageS = 3600, generated,
  documents, timezoneId = 'America/Los_Angeles', flush = true, ...options
}) {
  const now = at(date, time);
  const docs = documents ?? months.map((month) => monthDocument({
    month, generated: generated ?? unix(now) - ageS,
  }));
  const opened = await openPage(env.browser, env.server, {
    now, timezoneId, answers: widgetAnswers({ settings, info, months: docs }), ...options,
  });
  // Fit requests wait for an animation frame, which runs on the page clock.
  if (flush) await flushFrames(opened.page);
  return { ...opened, now };
}

export const text = (page, selector) => page.locator(selector).first().evaluate((n) => n.textContent);

export function currentRows(page) {
  return page.evaluate(() => [...document.querySelectorAll('#times li')]
    .filter((li) => li.classList.contains('is-current') || li.hasAttribute('aria-current'))
    .map((li) => `${li.dataset.key}:${li.getAttribute('aria-current')}`));
}

// Counts child-list changes under the given selectors from now on.
export function watchRebuilds(page, selectors) {
  return page.evaluate((list) => {
    globalThis.__rebuilds = Object.fromEntries(list.map((s) => [s, 0]));
    for (const selector of list) {
      new MutationObserver((records) => {
        globalThis.__rebuilds[selector] += records.filter((r) => r.type === 'childList').length;
      }).observe(document.querySelector(selector), { childList: true, subtree: true });
    }
  }, selectors);
}

export const rebuilds = (page) => page.evaluate(() => ({ ...globalThis.__rebuilds }));

export { unix, monthDocument };
