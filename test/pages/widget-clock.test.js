// The classic clock on the widget: hands in the city's time, the marks of
// the coming twelve hours, the redraw when the next prayer is reached, and
// the language's digits on the dial.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openWidget, watchRebuilds, rebuilds } from './widget-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const marks = (page) => page.locator('.cl-marks path').evaluateAll((paths) => paths.map((p) => ({
  name: p.querySelector('title').textContent, cls: p.getAttribute('class'), d: p.getAttribute('d'),
})));

const hands = (page) => page.evaluate(() => Object.fromEntries(['h', 'm', 's'].map((k) => [
  k, document.querySelector(`[data-hand="${k}"]`).getAttribute('transform')])));

// The top vertex of a diamond at the dial angle of a wall-clock time.
function topVertex(hours, minutes, seconds, half) {
  const angle = ((hours % 12) + minutes / 60 + seconds / 3600) * 30;
  const rad = ((angle - 90) * Math.PI) / 180;
  return [100 + 91 * Math.cos(rad), 100 + 91 * Math.sin(rad) - half];
}

describe('the dial', () => {
  const cases = [
    { name: 'a prayer exactly now is marked',
      time: '12:20:00', names: ['Dhuhr', 'Asr', 'Maghrib', 'Isha'], next: 'Asr',
      hands: { h: 'rotate(10.00 100 100)', m: 'rotate(120.00 100 100)', s: 'rotate(0.00 100 100)' } },
    { name: 'a prayer exactly twelve hours ahead is not',
      time: '17:10:00', names: ['Maghrib', 'Isha'], next: 'Maghrib',
      hands: { h: 'rotate(155.00 100 100)', m: 'rotate(60.00 100 100)', s: 'rotate(0.00 100 100)' } },
    { name: 'one second later it is, and the hour hand ignores seconds',
      time: '17:10:01', names: ['Maghrib', 'Isha', 'Fajr'], next: 'Maghrib',
      hands: { h: 'rotate(155.00 100 100)', m: 'rotate(60.10 100 100)', s: 'rotate(6.00 100 100)' } },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      // The browser is in Los Angeles: the hands must show Karachi's time.
      const { page, close } = await openWidget(env, { date: '2025-03-14', time: c.time });
      t.after(close);
      const shown = await marks(page);
      assert.deepEqual(shown.map((m) => m.name), c.names);
      assert.deepEqual(shown.filter((m) => m.cls === 'cl-mark next').map((m) => m.name), [c.next]);
      assert.equal(shown.filter((m) => m.cls === 'cl-mark').length, c.names.length - 1);
      assert.deepEqual(await hands(page), c.hands);
    });
  }

  it('places a mark at the prayer\'s full time, larger for the next prayer', async (t) => {
    const { page, close } = await openWidget(env, { date: '2025-03-14', time: '17:10:01' });
    t.after(close);
    const [maghrib, , fajr] = await marks(page);
    const point = (d) => d.match(/^M([\d.]+) ([\d.]+)/).slice(1).map(Number);
    const near = (got, want) => got.every((v, i) => Math.abs(v - want[i]) < 0.01);
    assert.ok(near(point(maghrib.d), topVertex(18, 10, 0, 5.2)), maghrib.d);
    assert.ok(near(point(fajr.d), topVertex(5, 10, 0, 3.6)), fajr.d);
  });

  it('redraws the marks when the next prayer is reached, and not before', async (t) => {
    const { page, close } = await openWidget(env, { date: '2025-03-14', time: '15:44:57' });
    t.after(close);
    assert.deepEqual((await marks(page)).filter((m) => m.cls.includes('next')).map((m) => m.name), ['Asr']);
    await watchRebuilds(page, ['.cl-marks']);
    await page.clock.runFor(2000);
    assert.deepEqual(await rebuilds(page), { '.cl-marks': 0 });
    await page.clock.runFor(1000);
    const shown = await marks(page);
    assert.deepEqual(shown.filter((m) => m.cls.includes('next')).map((m) => m.name), ['Maghrib']);
    assert.ok((await rebuilds(page))['.cl-marks'] > 0);
  });

  // The hours follow the digits of the table's locale: Arabic-Indic for
  // "ar-SA"; current locale data gives "ar" itself Latin digits.
  const digits = [
    { lang: 'en', nums: ['12', '3', '6', '9'] },
    { lang: 'zq', nums: ['١٢', '٣', '٦', '٩'] },
    { lang: 'ar', nums: [12, 3, 6, 9].map((n) => new Intl.NumberFormat('ar').format(n)) },
  ];
  for (const c of digits) {
    it(`shows the hours in the digits of "${c.lang}"`, async (t) => {
      const { page, close } = await openWidget(env, { date: '2025-03-14', time: '09:00', settings: { lang: c.lang } });
      t.after(close);
      assert.deepEqual(await page.locator('.cl-num').allTextContents(), c.nums);
      assert.equal(await page.locator('#dial line.cl-tick').count(), 60);
      assert.equal(await page.locator('#dial line.cl-tick.big').count(), 12);
    });
  }

  it('is hidden and not drawn with the clock off', async (t) => {
    const { page, close } = await openWidget(env, { date: '2025-03-14', time: '09:00', settings: { clock: false } });
    t.after(close);
    assert.equal(await page.locator('#clock').isHidden(), true);
    assert.equal(await page.locator('#dial > *').count(), 0);
  });
});
