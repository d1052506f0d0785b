// What the widget does with month documents it can read only in part, and
// with a saved city it cannot show: no start failure, the saved city's name
// and zone where the document lacks them, and a clock that keeps the
// city's time while no prayer is known.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { invocations, flushFrames } from './harness/index.js';
import { startEnvironment, openWidget, text, monthDocument, unix, at, EN } from './widget-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const BEYOND_ANY_DATE = 2 ** 63;

// A document of March made an hour before now, changed by `change`.
function march(change, now) {
  const doc = monthDocument({ month: '2025-03', generated: unix(now) - 3600 });
  change(doc);
  return doc;
}
const dayOf = (doc, date) => doc.days.find((day) => day.date === date);

const startFailure = (page) => page.evaluate(() => {
  const first = document.body.firstElementChild;
  return first.tagName === 'P' ? first.textContent : null;
});

const hands = (page) => page.evaluate(() => ['h', 'm', 's'].map(
  (k) => document.querySelector(`[data-hand="${k}"]`).getAttribute('transform')));

describe('a document read in part', () => {
  const now = at('2025-03-14', '03:00');
  const cases = [
    { name: 'no city: the saved city\'s name', change: (d) => { delete d.city; }, city: 'Karachi', calc: 'University of Islamic Sciences, Karachi' },
    { name: 'no method: no method shown', change: (d) => { delete d.calc; }, city: 'Karachi', calc: '' },
    { name: 'a zone the engine does not know: the saved city\'s zone', change: (d) => { d.city.tz = 'Mars/Olympus_Mons'; }, city: 'Karachi', calc: 'University of Islamic Sciences, Karachi' },
    { name: 'an Asr of the other convention beyond any date: not shown', change: (d) => { dayOf(d, '2025-03-14').asrAlt = BEYOND_ANY_DATE; }, city: 'Karachi', calc: 'University of Islamic Sciences, Karachi', noAlt: true },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close, errors } = await openWidget(env, {
        date: '2025-03-14', time: '03:00', documents: [march(c.change, now)], settings: { expanded: true },
      });
      t.after(close);
      assert.equal(await startFailure(page), null);
      assert.deepEqual(errors, []);
      assert.equal(await page.locator('#card').getAttribute('data-state'), 'ready');
      assert.equal(await text(page, '#city'), c.city);
      assert.equal(await text(page, '#calc'), c.calc);
      assert.equal(await text(page, '#next-name'), 'Fajr');
      assert.equal(await text(page, '#next-time'), '05:10');
      assert.equal(await page.locator('#times li[data-key="asr"] .alt').count(), c.noAlt ? 0 : 1);
    });
  }
});

describe('no prayer known for today: the clock keeps the city\'s time', () => {
  const now = at('2025-03-20', '03:00');
  const cases = [
    { name: 'no days', documents: [march((d) => { d.days = []; }, now)], state: 'ready' },
    { name: 'only the first fifteen days', documents: [march((d) => { d.days = d.days.slice(0, 15); }, now)], state: 'ready' },
    { name: 'today\'s Fajr beyond any date', documents: [march((d) => { dayOf(d, '2025-03-20').times.fajr = BEYOND_ANY_DATE; }, now)], state: 'ready' },
    { name: 'no month at all', documents: [], state: 'empty' },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close, errors } = await openWidget(env, { date: '2025-03-20', time: '03:00', documents: c.documents });
      t.after(close);
      assert.equal(await startFailure(page), null);
      assert.deepEqual(errors, []);
      assert.equal(await page.locator('#card').getAttribute('data-state'), c.state);
      assert.deepEqual(await hands(page), ['rotate(90.00 100 100)', 'rotate(0.00 100 100)', 'rotate(0.00 100 100)']);
      await page.clock.runFor(1000);
      assert.deepEqual(await hands(page), ['rotate(90.00 100 100)', 'rotate(0.10 100 100)', 'rotate(6.00 100 100)']);
    });
  }
});

describe('a saved city without a zone the engine knows', () => {
  for (const tz of ['', 'Mars/Olympus_Mons', undefined]) {
    it(`${JSON.stringify(tz)} counts as no city and asks for one`, async (t) => {
      const city = { slug: 'united-kingdom/london', name: 'London', region: '', country: '', tz };
      const { page, close, errors } = await openWidget(env, { date: '2025-03-14', time: '03:00', settings: { city } });
      t.after(close);
      assert.equal(await startFailure(page), null);
      assert.deepEqual(errors, []);
      assert.equal(await page.locator('#card').getAttribute('data-state'), 'empty');
      assert.equal(await text(page, '#empty-text'), EN.app.chooseCity);
      assert.equal((await invocations(page, 'get_times')).length, 0);
      const box = await page.locator('#empty').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await flushFrames(page);
      assert.deepEqual((await invocations(page, 'open_settings')).map((c) => c.args), [{ focus: 'city' }]);
    });
  }
});
