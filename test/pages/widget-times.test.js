// The widget's schedule in a real browser: the next prayer, countdown,
// progress and current row, the city's midnight, the offline notice, the
// Hijri line and the full view, with the page's clock and zone fixed.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { invocations, emit, setAnswer } from './harness/index.js';
import {
  startEnvironment, openWidget, text, currentRows, watchRebuilds, rebuilds, unix, monthDocument, at, EN,
} from './widget-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

describe('next prayer, countdown, progress and current row', () => {
  const cases = [
    { name: 'before Fajr: next Fajr, progress from last night\'s Isha, Isha current',
      time: '03:00', next: 'Fajr', at: '05:10', count: 'in 2:10:00', width: '77.59%', current: 'isha' },
    { name: 'after sunrise: Fajr stays current',
      time: '09:00', next: 'Dhuhr', at: '12:20', count: 'in 3:20:00', width: '53.49%', current: 'fajr' },
    { name: 'exactly at Dhuhr: Dhuhr is current, Asr next',
      time: '12:20:00', next: 'Asr', at: '15:45', count: 'in 3:25:00', width: '0%', current: 'dhuhr' },
    { name: 'after Isha: tomorrow\'s Fajr',
      time: '21:00', next: 'Fajr', at: '05:10', count: 'in 8:10:00', width: '15.52%', current: 'isha' },
    { name: 'the 12-hour choice formats the next time',
      time: '03:00', settings: { hour12: true }, next: 'Fajr', at: '5:10 am', count: 'in 2:10:00', width: '77.59%', current: 'isha' },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close, errors } = await openWidget(env, { date: '2025-03-14', time: c.time, settings: c.settings });
      t.after(close);
      assert.equal(await text(page, '#next-name'), c.next);
      assert.equal((await text(page, '#next-time')).replace(/\s/g, ' '), c.at);
      assert.equal(await text(page, '#count'), c.count);
      assert.equal(await page.locator('#progress').evaluate((n) => n.style.width), c.width);
      assert.deepEqual(await currentRows(page), [`${c.current}:true`]);
      assert.deepEqual(errors, []);
    });
  }

  it('keeps what it showed when the last known prayer has passed and tomorrow is missing', async (t) => {
    const { page, close } = await openWidget(env, { date: '2025-03-31', time: '19:29:50' });
    t.after(close);
    assert.deepEqual((await invocations(page, 'get_times')).map((c) => c.args.month), ['2025-03', '2025-04']);
    assert.equal(await text(page, '#count'), 'in 0:10');
    await page.clock.runFor(15_000);
    assert.equal(await text(page, '#next-name'), 'Isha');
    assert.equal(await text(page, '#count'), 'in 0:01');
    // Its last seconds moved the bar by less than a device pixel: it stays as drawn.
    assert.equal(await page.locator('#progress').evaluate((n) => n.style.width), '99.79%');
  });

  it('counts down once a second without rebuilding the times list or the marks', async (t) => {
    const { page, close } = await openWidget(env, { date: '2025-03-14', time: '12:20:05' });
    t.after(close);
    await watchRebuilds(page, ['#times', '.cl-marks', '#count']);
    await page.clock.runFor(3000);
    assert.equal(await text(page, '#count'), 'in 3:24:52');
    assert.deepEqual(await rebuilds(page), { '#times': 0, '.cl-marks': 0, '#count': 0 });
  });
});

describe('midnight', () => {
  // The browser runs in Los Angeles, the city is Karachi (12 hours ahead).
  const cases = [
    { name: 'the city\'s midnight reloads the days', time: ['2025-03-14', '23:59:50'], loads: 2, hdate: '15 Ramadan 1446' },
    { name: 'the machine\'s midnight does nothing', time: ['2025-03-15', '12:59:50'], loads: 1, hdate: '15 Ramadan 1446' },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, {
        date: c.time[0], time: c.time[1], timezoneId: 'America/Los_Angeles',
      });
      t.after(close);
      assert.equal((await invocations(page, 'get_times')).length, 1);
      await page.clock.runFor(15_000);
      assert.equal((await invocations(page, 'get_times')).length, c.loads);
      assert.equal(await text(page, '#hdate'), c.hdate);
    });
  }

  it('machine midnight in Los Angeles falls at noon in Karachi', () => {
    assert.equal(at('2025-03-15', '12:00'), Date.parse('2025-03-15T00:00:00-07:00'));
  });
});

describe('offline notice', () => {
  const cases = [
    { ageS: 172_800, calc: 'University of Islamic Sciences, Karachi' },
    { ageS: 172_801, calc: EN.app.offline },
  ];
  for (const c of cases) {
    it(`times made ${c.ageS} s ago show ${c.calc}`, async (t) => {
      const { page, close } = await openWidget(env, { date: '2025-03-14', time: '09:00', ageS: c.ageS });
      t.after(close);
      assert.equal(await text(page, '#calc'), c.calc);
    });
  }
});

describe('countdown line in the language\'s word order', () => {
  const cases = [
    { lang: 'en', parts: ['in ', '2:10:00', ''] },
    { lang: 'zz', parts: ['left', '2:10:00', ''] },
    { lang: 'zy', parts: ['', '2:10:00', ' left'] },
  ];
  for (const c of cases) {
    it(`${c.lang}: ${JSON.stringify(c.parts)}`, async (t) => {
      const { page, close } = await openWidget(env, { date: '2025-03-14', time: '03:00', settings: { lang: c.lang } });
      t.after(close);
      const parts = await page.locator('#count').evaluate((n) => [...n.childNodes].map((k) => [k.nodeName, k.textContent]));
      assert.deepEqual(parts, [['#text', c.parts[0]], ['B', c.parts[1]], ['#text', c.parts[2]]]);
    });
  }
});

describe('Hijri line and full view', () => {
  const event = { name: 'Laylat al-Qadr', about: 'The night of decree', major: true };
  const cases = [
    { name: 'today\'s occasion', events: { '2025-03-14': [event, { name: 'Second', about: '', major: false }] },
      ev: 'Laylat al-Qadr', title: 'The night of decree', major: true, hidden: false },
    { name: 'tomorrow\'s occasion', events: { '2025-03-15': [{ ...event, major: false }] },
      ev: 'Tomorrow: Laylat al-Qadr', title: 'The night of decree', major: false, hidden: false },
    { name: 'no occasion', events: {}, ev: '', title: '', major: false, hidden: true },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const now = at('2025-03-14', '09:00');
      const doc = monthDocument({ month: '2025-03', generated: unix(now), events: c.events });
      const { page, close } = await openWidget(env, { date: '2025-03-14', time: '09:00', documents: [doc] });
      t.after(close);
      assert.equal(await text(page, '#hdate'), '14 Ramadan 1446');
      const ev = await page.locator('#hevent').evaluate((n) => ({
        text: n.textContent, title: n.title, major: n.classList.contains('major'), hidden: n.hidden,
      }));
      assert.deepEqual(ev, { text: c.ev, title: c.title, major: c.major, hidden: c.hidden });
    });
  }

  const altCases = [
    { asr: 'standard', asrAlt: true, alt: 'Asr (Hanafi) 16:35' },
    { asr: 'hanafi', asrAlt: true, alt: 'Asr (Standard) 16:35' },
    { asr: 'standard', asrAlt: false, alt: null },
  ];
  for (const c of altCases) {
    it(`the Asr row with ${c.asr} Asr${c.asrAlt ? '' : ' and no other time'}`, async (context) => {
      const now = at('2025-03-14', '09:00');
      const doc = monthDocument({ month: '2025-03', generated: unix(now), asr: c.asr, asrAlt: c.asrAlt });
      const { page, close } = await openWidget(env, {
        date: '2025-03-14', time: '09:00', documents: [doc], settings: { expanded: true },
      });
      context.after(close);
      const rows = await page.locator('#times li').evaluateAll((items) => items.map((li) => ({
        key: li.dataset.key, rise: li.classList.contains('rise'),
        text: [...li.children].map((s) => `${s.className}=${s.textContent}`).join('|'),
        altLabel: li.querySelector('.alt > span')?.textContent ?? null,
      })));
      assert.deepEqual(rows.map((r) => r.key), ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']);
      assert.deepEqual(rows.filter((r) => r.rise).map((r) => r.key), ['sunrise']);
      const asr = `name=Asr|t=15:45${c.alt ? `|alt=${c.alt}` : ''}`;
      assert.equal(rows[3].text, asr);
      assert.equal(rows[3].altLabel, c.alt ? c.alt.replace(/ 16:35$/, '') : null);
      assert.equal(await text(page, '#greg'), 'Friday 14 March');
      assert.equal(await text(page, '#hijri'), '14 Ramadan 1446');
      assert.equal(await text(page, '#qibla'), 'Qibla 278.4° from north');
      assert.equal(await page.locator('.qibla .arrow').evaluate((n) => n.style.transform), 'rotate(278.4deg)');
      assert.equal(await page.locator('#calc').getAttribute('title'),
        `University of Islamic Sciences, Karachi · ${c.asr === 'hanafi' ? 'Hanafi' : 'Standard'}`);
      assert.equal(await page.locator('#city').getAttribute('title'), 'Karachi, Pakistan');
    });
  }

  it('"times-updated" loads the months again and shows the new documents', async (t) => {
    const { page, close, now } = await openWidget(env, { date: '2025-03-14', time: '09:00' });
    t.after(close);
    const doc = monthDocument({ month: '2025-03', generated: unix(now), methodLabel: 'Muslim World League' });
    await setAnswer(page, 'get_times', { value: doc });
    await emit(page, 'times-updated');
    await page.waitForFunction(() => document.getElementById('calc').textContent === 'Muslim World League');
    assert.equal((await invocations(page, 'get_times')).length, 2);
    assert.equal((await invocations(page, 'set_expanded')).length, 0);
  });
});

describe('days the page cannot read', () => {
  it('are passed over, and the good days of the month still show', async (t) => {
    const now = at('2025-03-14', '09:00');
    const good = monthDocument({ month: '2025-03', generated: unix(now) });
    const [first] = good.days;
    const bad = [
      null, 'a day', 7, [], { date: '2025-03-14' }, { times: first.times },
      { date: '2025-03-14', times: null }, { date: '2025-03-14', times: { ...first.times, isha: 'late' } },
      { date: 20250314, times: first.times },
    ];
    // The bad days come after the good ones, so that a bad 14 March would
    // replace the good one if it were taken.
    const doc = { ...good, days: [...good.days, ...bad] };
    const { page, close, errors } = await openWidget(env, { date: '2025-03-14', time: '09:00', documents: [doc] });
    t.after(close);
    assert.equal(await page.locator('#card').getAttribute('data-state'), 'ready');
    assert.equal(await text(page, '#next-name'), 'Dhuhr');
    assert.equal(await text(page, '#hdate'), '14 Ramadan 1446');
    assert.equal(await page.evaluate(() => document.body.textContent.includes('could not start')), false);
    assert.deepEqual(errors, []);
  });

  it('a month whose days are not a list counts as no days', async (t) => {
    const now = at('2025-03-01', '09:00');
    const february = { ...monthDocument({ month: '2025-02', generated: unix(now) }), days: { 0: {} } };
    const march = monthDocument({ month: '2025-03', generated: unix(now) });
    const { page, close, errors } = await openWidget(env, {
      date: '2025-03-01', time: '09:00', documents: [february, march],
    });
    t.after(close);
    assert.equal(await page.locator('#card').getAttribute('data-state'), 'ready');
    assert.equal(await text(page, '#next-name'), 'Dhuhr');
    assert.deepEqual(errors, []);
  });
});
