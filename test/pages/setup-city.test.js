// The settings page's city: search in the index, picking a row (its slug),
// Enter, and detection from the approximate position.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { invocations, setAnswer, release, waitUntil } from './harness/index.js';
import {
  startEnvironment, openSetup, setupAnswers, FIRST_START, EN, INDEX, BERLIN, ZURICH, row, type,
  resultTexts, lastArgs, heldOf, settle, text,
} from './setup-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const names = (page) => page.$$eval('#results [role="option"]', (items) => items.map((li) => li.firstChild.textContent));

async function savedCity(page) {
  await page.click('#save');
  return (await lastArgs(page, 'save_settings'))?.settings.city;
}

describe('search', () => {
  const prefixNine = [
    row('Xalpha', 'R', '/x/xalpha/', 0, 0),
    ...Array.from({ length: 9 }, (_, i) => row(`Alpha ${i + 1}`, 'R', `/x/a${i + 1}/`, 0, 0)),
  ];
  const threeAndTen = [];
  for (let i = 1; i <= 10; i += 1) {
    threeAndTen.push(row(`Nord-Bergen ${i}`, 'R', `/x/n${i}/`, 0, 0));
    if (i % 3 === 0) threeAndTen.push(row(`Bergen ${i / 3}`, 'R', `/x/b${i}/`, 0, 0));
  }
  const cases = [
    { name: 'marks are ignored on both sides', index: INDEX, query: 'zu', want: ['Zürich'] },
    { name: 'capitals and marks in the query', index: INDEX, query: '  ZÜR ', want: ['Zürich'] },
    { name: 'one letter shows nothing', index: INDEX, query: 'z', want: null },
    { name: 'one letter after blanks are cut shows nothing', index: INDEX, query: ' k  ', want: null },
    {
      name: 'nine prefix matches: the first eight and no containing match', index: prefixNine, query: 'alp',
      want: Array.from({ length: 8 }, (_, i) => `Alpha ${i + 1}`),
    },
    {
      name: 'three prefix matches first, then five containing ones in index order', index: threeAndTen, query: 'berg',
      want: ['Bergen 1', 'Bergen 2', 'Bergen 3', 'Nord-Bergen 1', 'Nord-Bergen 2', 'Nord-Bergen 3', 'Nord-Bergen 4', 'Nord-Bergen 5'],
    },
    { name: 'containing matches alone', index: INDEX, query: 'ahor', want: ['Lahore'] },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close, errors } = await openSetup(env, { index: c.index });
      t.after(close);
      await type(page, c.query);
      if (c.want === null) {
        assert.equal(await page.locator('#results').isVisible(), false);
      } else {
        assert.equal(await page.locator('#results').isVisible(), true);
        assert.deepEqual(await names(page), c.want);
      }
      assert.deepEqual(errors, []);
    });
  }

  it('a row shows the name and the muted region; only the first row is selected', async (t) => {
    const { page, close } = await openSetup(env, {
      index: [row('Bern', 'Bern', '/ch/bern/', 0, 0), row('Bernau', 'Brandenburg', '/de/bernau/', 0, 0)],
    });
    t.after(close);
    await type(page, 'ber');
    assert.deepEqual(await resultTexts(page), ['Bern · Bern', 'Bernau · Brandenburg']);
    assert.deepEqual(await page.$$eval('#results li', (l) => l.map((li) => li.getAttribute('aria-selected'))), ['true', 'false']);
    assert.deepEqual(await page.$$eval('#results .region', (l) => l.map((s) => s.textContent)), [' · Bern', ' · Brandenburg']);
  });

  const empty = [
    { name: 'no match in a loaded index', index: INDEX, want: EN.site.noResults },
    { name: 'no index (city_index failed)', index: { error: 'HTTP 503' }, want: EN.app.noData },
    { name: 'an empty index', index: [], want: EN.app.noData },
  ];
  for (const c of empty) {
    it(`the one row of ${c.name}`, async (t) => {
      const { page, close } = await openSetup(env, { index: c.index });
      t.after(close);
      await type(page, 'qqq');
      assert.deepEqual(await page.$$eval('#results li', (l) => l.map((li) => [li.className, li.textContent])), [['none', c.want]]);
      await page.press('#q', 'Enter');
      assert.equal(await page.locator('#chosen b').textContent(), 'Karachi');
    });
  }

  it('Enter picks the first row; with the list hidden it does nothing', async (t) => {
    const { page, close } = await openSetup(env, { settings: FIRST_START });
    t.after(close);
    await type(page, 'b');
    await page.press('#q', 'Enter');
    assert.equal(await page.locator('#chosen').isVisible(), false);
    await type(page, 'b');
    await type(page, 'bi');
    await page.press('#q', 'Enter');
    assert.equal(await page.locator('#chosen b').textContent(), 'Birmingham');
    assert.equal(await page.inputValue('#q'), '');
    assert.equal(await page.locator('#results').isVisible(), false);
  });

  it('the index is asked in the draft\'s language, and a late answer of another language is dropped', async (t) => {
    const answers = setupAnswers({ previews: [] });
    answers.city_index = {
      by: 'lang',
      cases: { en: { value: INDEX, hold: true }, fr: { value: [BERLIN] } },
      otherwise: { error: 'none' },
    };
    const { page, close } = await openSetup(env, { answers });
    t.after(close);
    assert.deepEqual((await invocations(page, 'city_index')).map((c) => c.args), [{ lang: 'en' }]);
    await page.selectOption('#lang', 'fr');
    await settle(page);
    const [english] = await heldOf(page, 'city_index');
    await release(page, english);
    await type(page, 'ka');
    assert.deepEqual(await page.$$eval('#results li', (l) => l.map((li) => li.className)), ['none']);
    await type(page, 'ber');
    assert.deepEqual(await names(page), ['Berlin']);
  });
});

describe('picking a city', () => {
  const cases = [
    { name: 'a leading language segment is dropped', path: '/de/deutschland/berlin/', slug: 'deutschland/berlin' },
    { name: 'Urdu is a language too', path: '/ur/pakistan/lahore/', slug: 'pakistan/lahore' },
    { name: 'a first segment that is no language stays', path: '/deutschland/berlin/', slug: 'deutschland/berlin' },
    { name: 'only a whole, exact code counts', path: '/DE/dez/x/', slug: 'DE/dez/x' },
    { name: 'empty segments are dropped', path: '//fr//paris//', slug: 'paris' },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const city = row('Stadt', 'Land', c.path, 1, 2, 'Europe/Berlin', 'DE');
      const { page, close } = await openSetup(env, { settings: FIRST_START, index: [city] });
      t.after(close);
      await type(page, 'sta');
      await page.click('#results [role="option"]');
      assert.deepEqual(await savedCity(page), {
        slug: c.slug, name: 'Stadt', region: 'Land', country: 'DE', tz: 'Europe/Berlin',
      });
    });
  }

  it('the chosen city shows its name, region and country; the preview\'s names win for the same slug', async (t) => {
    const { page, close } = await openSetup(env, { settings: FIRST_START, previews: [] });
    t.after(close);
    assert.equal(await page.locator('#chosen').isVisible(), false);
    assert.equal(await page.locator('#save').isDisabled(), true);
    await type(page, 'zu');
    await page.click('#results [role="option"]');
    assert.equal(await text(page, '#chosen'), 'Zürich · Zürich, CH');
    assert.equal(await page.locator('#save').isDisabled(), false);
    assert.equal(await page.locator('#chosen b').count(), 1);
    const other = await openSetup(env, { settings: FIRST_START });
    t.after(() => other.close());
    await type(other.page, 'kar');
    await other.page.click('#results [role="option"]');
    await settle(other.page);
    assert.equal(await text(other.page, '#chosen'), 'Karachi · Sindh, PK-land');
  });
});

describe('detection', () => {
  // Due north of Berlin: degrees of latitude for a distance on the sphere.
  const north = (km) => BERLIN[3] + (km / (12742 / 2)) * (180 / Math.PI);
  const nearby = row('Near', 'R', '/de/near/', 52.52, 13.405);
  const cases = [
    { name: '149 km away picks the city', locate: { value: { ok: true, lat: north(149), lng: BERLIN[4] } }, want: 'Berlin' },
    { name: '151 km away fails', locate: { value: { ok: true, lat: north(151), lng: BERLIN[4] } }, want: null },
    { name: 'a failed locate fails', locate: { error: 'HTTP 502' }, want: null },
    { name: 'ok false fails', locate: { value: { ok: false, lat: 52.52, lng: 13.405 } }, want: null },
    { name: 'ok that is not true fails', locate: { value: { ok: 'yes', lat: 52.52, lng: 13.405 } }, want: null },
    { name: 'no index rows fail', index: { error: 'HTTP 503' }, want: null, indexCalls: 2 },
    { name: 'the first of equally near rows stays', index: [ZURICH, BERLIN, nearby], want: 'Berlin' },
    {
      name: 'a row without a distance never wins',
      index: [row('Nowhere', 'R', '/x/nowhere/', null, 'x'), BERLIN], want: 'Berlin',
    },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const answers = setupAnswers({ settings: FIRST_START, index: c.index ?? INDEX, previews: [BERLIN] });
      if (c.locate) answers.locate = c.locate;
      const { page, close, errors } = await openSetup(env, { answers });
      t.after(close);
      await page.click('#detect');
      await waitUntil(page, () => !document.getElementById('detect').disabled);
      if (c.want) {
        assert.equal(await text(page, '#detect-status'), `Near you: ${c.want}`);
        assert.equal((await savedCity(page)).name, c.want);
      } else {
        assert.equal(await text(page, '#detect-status'), EN.app.detectFailed);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
        assert.equal(await page.locator('#chosen').isVisible(), false);
        assert.equal(await page.locator('#save').isDisabled(), true);
      }
      assert.equal((await invocations(page, 'city_index')).length, c.indexCalls ?? 1);
      assert.deepEqual(errors, []);
    });
  }

  it('waits for the index when none is loaded, shows the status and holds the button meanwhile', async (t) => {
    const answers = setupAnswers({ settings: FIRST_START, index: { error: 'offline' }, previews: [BERLIN] });
    answers.locate = { value: { ok: true, lat: 52.5, lng: 13.4 }, hold: true };
    const { page, close } = await openSetup(env, { answers });
    t.after(close);
    assert.equal(await page.locator('#detect-status').isVisible(), false);
    await setAnswer(page, 'city_index', { value: INDEX });
    await page.click('#detect');
    await settle(page);
    assert.equal(await text(page, '#detect-status'), EN.app.detecting);
    assert.equal(await page.locator('#detect').isDisabled(), true);
    assert.deepEqual((await invocations(page, 'city_index')).map((c) => c.args), [{ lang: 'en' }, { lang: 'en' }]);
    const [held] = await heldOf(page, 'locate');
    await release(page, held);
    await waitUntil(page, () => !document.getElementById('detect').disabled);
    assert.equal(await text(page, '#detect-status'), 'Near you: Berlin');
    assert.equal(await text(page, '#chosen b'), 'Berlin');
  });
});

describe('a saved city without a zone', () => {
  for (const tz of ['', 'Mars/Olympus_Mons']) {
    it(`${JSON.stringify(tz)}: the page asks for the city again`, async (t) => {
      const city = { slug: 'united-kingdom/london', name: 'London', region: '', country: '', tz };
      const { page, close } = await openSetup(env, { settings: { city } });
      t.after(close);
      assert.equal(await page.locator('#chosen').isVisible(), false);
      assert.equal(await page.locator('#save').isDisabled(), true);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'q');
      assert.equal((await invocations(page, 'preview_times')).length, 0);
      await type(page, 'zu');
      await page.click('#results [role="option"]');
      assert.equal((await savedCity(page)).tz, 'Europe/Zurich');
    });
  }
});
