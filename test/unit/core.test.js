// The shared page helpers, run in Node against a stand-in of the native
// side (the bridge object) and a real HTTP server for the string tables.
import { describe, it, before, after, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';

// The bridge is taken once when core.js loads, so it is put in place first.
// Each month answers after a turn of the event loop, so overlapping calls
// would show in `maxInFlight`.
const native = {
  answers: {},
  calls: [],
  inFlight: 0,
  maxInFlight: 0,
  invoke(command, args) {
    native.calls.push({ command, args });
    native.inFlight += 1;
    native.maxInFlight = Math.max(native.maxInFlight, native.inFlight);
    return new Promise((resolve, reject) => {
      setImmediate(() => {
        native.inFlight -= 1;
        const answer = native.answers[args?.month];
        if (answer === undefined) reject('HTTP 404 Not Found');
        else resolve(answer);
      });
    });
  },
  listen: () => Promise.resolve(() => {}),
  window: { label: 'widget', startDragging: () => Promise.resolve(), close: () => Promise.resolve() },
};
globalThis.__PELORYN__ = native;
const core = await import('../../src/js/core.js');

describe('countdown', () => {
  const cases = [
    [0, '0:00'], [-5000, '0:00'], [499, '0:00'], [500, '0:01'], [59_500, '1:00'],
    [65_000, '1:05'], [3_599_400, '59:59'], [3_599_500, '1:00:00'], [3_600_000, '1:00:00'],
    [3_909_000, '1:05:09'], [86_400_000, '24:00:00'],
  ];
  for (const [ms, text] of cases) {
    it(`${ms} ms reads ${text}`, () => assert.equal(core.countdown(ms), text));
  }
});

describe('fill', () => {
  const cases = [
    ['in {t}', { t: '5:09' }, 'in 5:09'],
    ['{n} minutes before', undefined, '{n} minutes before'],
    [undefined, { t: 1 }, ''],
    [null, undefined, ''],
    ['{a}{b}{a}', { a: 1, b: 2 }, '121'],
    ['{a}', { a: '{b}', b: 'x' }, '{b}'],
    ['{prayer} begins in {n} minutes.', { prayer: 'Asr', n: 5 }, 'Asr begins in 5 minutes.'],
    ['{ t } {x-y} {}', { t: 1 }, '{ t } {x-y} {}'],
    ['{toString}', {}, '{toString}'],
    [42, {}, '42'],
  ];
  for (const [text, values, want] of cases) {
    it(`${JSON.stringify(text)} with ${JSON.stringify(values)}`, () => assert.equal(core.fill(text, values), want));
  }
});

describe('addDaysISO', () => {
  const cases = [
    ['2024-12-31', 1, '2025-01-01'],
    ['2024-03-01', -1, '2024-02-29'],
    ['2023-03-01', -1, '2023-02-28'],
    ['2025-03-30', 0, '2025-03-30'],
    ['2025-01-15', 400, '2026-02-19'],
    ['2025-01-15', -400, '2023-12-12'],
  ];
  for (const [iso, days, want] of cases) {
    it(`${iso} ${days >= 0 ? '+' : ''}${days}`, () => assert.equal(core.addDaysISO(iso, days), want));
  }
});

describe('ymdIn', () => {
  // 2025-03-14 23:30 UTC: already the 15th in Kiritimati (UTC+14), still
  // the 14th in Pago Pago (UTC-11).
  const instant = Date.UTC(2025, 2, 14, 23, 30);
  it('gives the date of the zone far east of UTC', () => assert.equal(core.ymdIn(instant, 'Pacific/Kiritimati'), '2025-03-15'));
  it('gives the date of the zone far west of UTC', () => assert.equal(core.ymdIn(instant, 'Pacific/Pago_Pago'), '2025-03-14'));
  it('fails on a zone the formatter does not know', () => {
    assert.throws(() => core.ymdIn(instant, 'Mars/Olympus_Mons'), RangeError);
  });
});

describe('clockFormatter', () => {
  const en = { locale: 'en-GB', hour12: false };
  const ur = { locale: 'ur-PK', hour12: true };
  const at = Date.UTC(2025, 2, 14, 0, 45) / 1000; // 05:45 in Karachi
  const cases = [
    ['en, no choice: 24-hour, two-digit hours', en, undefined, /^05:45$/],
    ['en, null choice', en, null, /^05:45$/],
    ['en, 12-hour chosen', en, true, /^5:45\s?am$/i],
    ['ur, no choice: 12-hour', ur, null, /^5:45\s?\S+$/],
    ['ur, 24-hour chosen: two-digit hours', ur, false, /^05:45$/],
  ];
  for (const [name, S, choice, want] of cases) {
    it(name, () => assert.match(core.clockFormatter(S, 'Asia/Karachi', choice)(at), want));
  }
  it('formats in the given zone, not the machine\'s', () => {
    assert.equal(core.clockFormatter(en, 'Asia/Tokyo', false)(at), '09:45');
  });
});

describe('loadDays', () => {
  const times = { fajr: 1, sunrise: 2, dhuhr: 3, asr: 4, maghrib: 5, isha: 6 };
  const doc = (month, dates) => ({ v: 1, month, days: dates.map((date) => ({ date, times, tag: month })) });
  const march = doc('2025-03', ['2025-03-01', '2025-03-15', '2025-03-31']);
  const feb = doc('2025-02', ['2025-02-28', '2025-03-01']);
  const april = doc('2025-04', ['2025-04-01']);
  const noonUTC = (date) => Date.parse(`${date}T12:00:00Z`);

  beforeEach(() => {
    native.calls = [];
    native.maxInFlight = 0;
    native.answers = { '2025-02': feb, '2025-03': march, '2025-04': april };
  });

  it('asks only this month on a middle day', async () => {
    const result = await core.loadDays('UTC', noonUTC('2025-03-15'));
    assert.deepEqual(native.calls, [{ command: 'get_times', args: { month: '2025-03' } }]);
    assert.equal(result.head, march);
    assert.equal(result.today, '2025-03-15');
  });

  it('asks the previous month then this one on the 1st, one at a time', async () => {
    const result = await core.loadDays('UTC', noonUTC('2025-03-01'));
    assert.deepEqual(native.calls.map((c) => c.args.month), ['2025-02', '2025-03']);
    assert.equal(native.maxInFlight, 1);
    assert.equal(result.head, march);
    assert.equal(result.days['2025-02-28'].tag, '2025-02');
    assert.equal(result.days['2025-03-01'].tag, '2025-03', 'the later document wins for a date');
  });

  it('asks this month then the next on the last day', async () => {
    const result = await core.loadDays('UTC', noonUTC('2025-03-31'));
    assert.deepEqual(native.calls.map((c) => c.args.month), ['2025-03', '2025-04']);
    assert.equal(native.maxInFlight, 1);
    assert.deepEqual(Object.keys(result.days).sort(), ['2025-03-01', '2025-03-15', '2025-03-31', '2025-04-01']);
  });

  it('skips a failed previous month and still heads with this month', async () => {
    delete native.answers['2025-02'];
    const result = await core.loadDays('UTC', noonUTC('2025-03-01'));
    assert.deepEqual(native.calls.map((c) => c.args.month), ['2025-02', '2025-03']);
    assert.equal(result.head, march);
    assert.equal(result.days['2025-02-28'], undefined);
  });

  it('heads with the first document when this month fails', async () => {
    delete native.answers['2025-03'];
    const result = await core.loadDays('UTC', noonUTC('2025-03-01'));
    assert.equal(result.head, feb);
    assert.equal(result.today, '2025-03-01');
    assert.equal(result.days['2025-03-01'].tag, '2025-02');
  });

  it('passes over days it cannot read and keeps the others', async () => {
    const bad = [null, 'day', 3, [], { date: '2025-03-15' }, { times }, { date: '2025-03-15', times: null },
      { date: '2025-03-15', times: { ...times, isha: '6' } }, { date: 15, times },
      { date: '2025-03-15', times, events: { length: 1 } }];
    native.answers['2025-03'] = { ...march, days: [...march.days, ...bad] };
    const result = await core.loadDays('UTC', noonUTC('2025-03-15'));
    assert.deepEqual(Object.keys(result.days).sort(), ['2025-03-01', '2025-03-15', '2025-03-31']);
    assert.equal(result.days['2025-03-15'].tag, '2025-03');
    native.answers['2025-03'] = { ...march, days: { 0: march.days[0] } };
    assert.deepEqual((await core.loadDays('UTC', noonUTC('2025-03-15'))).days, {});
  });

  it('answers null when no month loads', async () => {
    native.answers = {};
    assert.equal(await core.loadDays('UTC', noonUTC('2025-03-01')), null);
  });

  it('takes the months in the city\'s zone', async () => {
    // 2025-03-31 20:00 UTC is already 1 April in Tokyo.
    const result = await core.loadDays('Asia/Tokyo', Date.UTC(2025, 2, 31, 20));
    assert.deepEqual(native.calls.map((c) => c.args.month), ['2025-03', '2025-04']);
    assert.equal(result.today, '2025-04-01');
    assert.equal(result.head, april);
  });

  it('fails only on an unknown zone', async () => {
    await assert.rejects(core.loadDays('Nowhere/Else', noonUTC('2025-03-15')), RangeError);
  });
});

describe('invoke', () => {
  it('passes the command\'s error text through unchanged', async () => {
    await assert.rejects(core.invoke('get_times', { month: '1999-01' }), (e) => e === 'HTTP 404 Not Found');
  });
});

describe('loadStrings', () => {
  let server;
  let base;
  const realFetch = globalThis.fetch;
  const tables = {
    '/i18n/en.json': '{"lang":"en","app":{"next":"Next"}}',
    '/i18n/fr.json': '{"lang":"fr","app":{"next":"Prochaine"}}',
    '/i18n/xx.json': '{"lang": broken',
  };

  before(async () => {
    server = http.createServer((req, res) => {
      const body = tables[req.url];
      res.writeHead(body === undefined ? 404 : 200, { 'Content-Type': 'application/json' });
      res.end(body ?? 'not found');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}/`;
    // A page resolves the tables against its own address; Node has none.
    globalThis.fetch = (url, init) => realFetch(new URL(url, base), init);
  });

  after(async () => {
    globalThis.fetch = realFetch;
    await new Promise((resolve) => server.close(resolve));
  });

  it('answers the language\'s own table', async () => {
    assert.equal((await core.loadStrings('fr')).app.next, 'Prochaine');
  });

  it('falls back to English when the table cannot be fetched', async () => {
    assert.equal((await core.loadStrings('sv')).lang, 'en');
  });

  it('fails on a table that does not parse, without a fallback', async () => {
    await assert.rejects(core.loadStrings('xx'), SyntaxError);
  });

  it('falls back to English when nothing answers, and fails when English is missing too', async () => {
    delete tables['/i18n/en.json'];
    try {
      await assert.rejects(core.loadStrings('sv'));
    } finally {
      tables['/i18n/en.json'] = '{"lang":"en","app":{"next":"Next"}}';
    }
    globalThis.fetch = (url, init) => (String(url).includes('/da.json')
      ? Promise.reject(new TypeError('offline')) : realFetch(new URL(url, base), init));
    try {
      assert.equal((await core.loadStrings('da')).lang, 'en');
    } finally {
      globalThis.fetch = (url, init) => realFetch(new URL(url, base), init);
    }
  });
});
