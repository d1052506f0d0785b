import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { describe, it } from 'node:test';
import { SIX, getJson, localDate, timesPath, useService } from './helpers.mjs';
import { sunAltitude } from './solar.mjs';
import { buildMonthDocument } from '../lib/month.mjs';

const service = useService();

// Reykjavik's sun sets after local midnight around midsummer, so its
// evening prayers then fall in the first hour of the next date.
const CITIES = [
  { slug: 'saudi-arabia/makkah', tz: 'Asia/Riyadh' },
  { slug: 'pakistan/karachi', tz: 'Asia/Karachi' },
  { slug: 'united-kingdom/london', tz: 'Europe/London', dst: ['2025-03-30', '2025-10-26'] },
  { slug: 'norway/oslo', tz: 'Europe/Oslo', dst: ['2025-03-30', '2025-10-26'] },
  { slug: 'iceland/reykjavik', tz: 'Atlantic/Reykjavik', eveningAfterMidnight: true },
  { slug: 'united-states-of-america/new-york', tz: 'America/New_York', dst: ['2025-03-09', '2025-11-02'] },
  { slug: 'indonesia/jakarta', tz: 'Asia/Jakarta' },
  { slug: 'south-africa/cape-town', tz: 'Africa/Johannesburg' },
  { slug: 'australia/sydney', tz: 'Australia/Sydney', dst: ['2025-04-06', '2025-10-05'] },
  { slug: 'turkey/istanbul', tz: 'Europe/Istanbul' },
  { slug: 'france/paris', tz: 'Europe/Paris', dst: ['2025-03-30', '2025-10-26'] },
  { slug: 'iran/tehran', tz: 'Asia/Tehran' },
];
const MONTHS = Array.from({ length: 12 }, (_, i) => `2025-${String(i + 1).padStart(2, '0')}`);

async function month(params) {
  const res = await getJson(service, timesPath({ school: 'sunni', lang: 'en', ...params }));
  assert.equal(res.status, 200, JSON.stringify(res.body));
  return res.body;
}

async function year(slug, school) {
  const docs = [];
  for (const m of MONTHS) docs.push(await month({ city: slug, month: m, school }));
  return docs;
}

describe('a year of times in a dozen cities', () => {
  for (const city of CITIES) {
    for (const school of ['sunni', 'shia']) {
      it(`${city.slug} (${school}): six ordered times on each day's date`, async () => {
        const docs = await year(city.slug, school);
        const days = docs.flatMap((doc) => doc.days);
        assert.equal(days.length, 365);
        let previous = -Infinity;
        for (const [i, doc] of docs.entries()) {
          assert.equal(doc.month, MONTHS[i]);
          assert.equal(doc.city.tz, city.tz);
        }
        for (const day of days) {
          for (const name of SIX) {
            const t = day.times[name];
            assert.ok(Number.isInteger(t), `${day.date} ${name} is ${t}`);
            assert.ok(t > previous, `${day.date} ${name} is not after the time before it`);
            previous = t;
            const local = localDate(t, city.tz);
            const evening = name === 'maghrib' || name === 'isha';
            if (local.date !== day.date && evening && city.eveningAfterMidnight) {
              assert.ok(local.hour < 1, `${day.date} ${name} at ${local.date} ${local.hour}h`);
            } else {
              assert.equal(local.date, day.date, `${name} of ${day.date}`);
            }
          }
        }
        // Around a clock change the times move by about an hour on the clock
        // but hardly at all in absolute time.
        for (const change of city.dst ?? []) {
          const i = days.findIndex((d) => d.date === change);
          assert.ok(i > 0);
          const shift = days[i].times.dhuhr - days[i - 1].times.dhuhr - 86400;
          assert.ok(Math.abs(shift) < 120, `dhuhr moves ${shift} s across ${change}`);
        }
      });
    }
  }

  it('Hanafi Asr is later than standard, and each answer gives the other as asrAlt', async () => {
    for (const city of CITIES) {
      const standard = await month({ city: city.slug, month: '2025-06', asr: 'standard' });
      const hanafi = await month({ city: city.slug, month: '2025-06', asr: 'hanafi' });
      assert.equal(standard.calc.asr, 'standard');
      assert.equal(hanafi.calc.asr, 'hanafi');
      standard.days.forEach((day, i) => {
        assert.ok(hanafi.days[i].times.asr > day.times.asr, `${city.slug} ${day.date}`);
        assert.equal(day.asrAlt, hanafi.days[i].times.asr);
        assert.equal(hanafi.days[i].asrAlt, day.times.asr);
        assert.ok(hanafi.days[i].times.asr < day.times.maghrib);
      });
    }
  });
});

// Where the sun stands at Fajr and Isha (degrees below the horizon), or
// Isha a fixed number of minutes after Maghrib.
const METHODS = [
  ['MuslimWorldLeague', 18, 17],
  ['NorthAmerica', 15, 15],
  ['MoonsightingCommittee', 18, 18],
  ['Egyptian', 19.5, 17.5],
  ['Karachi', 18, 18],
  ['UmmAlQura', 18.5, { minutes: 90 }],
  ['Dubai', 18.2, 18.2],
  ['Kuwait', 18, 17.5],
  ['Qatar', 18, { minutes: 90 }],
  ['Singapore', 20, 18],
  ['Tehran', 17.7, 14],
  ['Turkey', 18, 17],
  ['UOIF', 12, 12],
];
// Rounding to the minute moves the sun by up to about 0.15° here; Singapore
// rounds up. In January the Moonsighting Committee's seasonal limits don't
// bite in Karachi.
const TOLERANCE = 0.25;

describe('calculation methods', () => {
  const karachi = { slug: 'pakistan/karachi', lat: 24.87, lng: 66.99 };

  for (const [method, fajr, isha] of METHODS) {
    it(`${method}: Fajr at ${fajr}°, Isha at ${isha.minutes ? `Maghrib + ${isha.minutes} min` : `${isha}°`}`, async () => {
      const doc = await month({ city: karachi.slug, month: '2025-01', method });
      assert.equal(doc.calc.method, method);
      assert.ok(doc.calc.methodLabel.length > 0);
      for (const day of doc.days) {
        const fajrAlt = sunAltitude(day.times.fajr, karachi.lat, karachi.lng);
        assert.ok(Math.abs(fajrAlt + fajr) < TOLERANCE, `${day.date} Fajr sun at ${fajrAlt.toFixed(2)}°`);
        if (isha.minutes) {
          assert.equal(day.times.isha - day.times.maghrib, isha.minutes * 60);
        } else {
          const ishaAlt = sunAltitude(day.times.isha, karachi.lat, karachi.lng);
          assert.ok(Math.abs(ishaAlt + isha) < TOLERANCE, `${day.date} Isha sun at ${ishaAlt.toFixed(2)}°`);
        }
      }
    });
  }

  it('the Shia school uses the Jafari angles and carries no method', async () => {
    const doc = await month({ city: karachi.slug, month: '2025-03', school: 'shia', method: 'Karachi', asr: 'hanafi' });
    assert.equal('method' in doc.calc, false);
    assert.equal(doc.calc.asr, 'standard');
    assert.equal(doc.calc.jafariaOffered, true);
    assert.ok(doc.calc.methodLabel.length > 0);
    for (const day of doc.days) {
      for (const [name, angle] of [['fajr', 16], ['maghrib', 4], ['isha', 14]]) {
        const alt = sunAltitude(day.times[name], karachi.lat, karachi.lng);
        assert.ok(Math.abs(alt + angle) < TOLERANCE, `${day.date} ${name} sun at ${alt.toFixed(2)}°`);
      }
    }
  });

  it('a city without a chosen calculation uses its country default', async () => {
    const cases = [
      ['pakistan/karachi', 'Karachi', 'hanafi'],
      ['india/mumbai', 'Karachi', 'hanafi'],
      ['saudi-arabia/makkah', 'UmmAlQura', 'standard'],
      ['turkey/istanbul', 'Turkey', 'standard'],
      ['united-states-of-america/new-york', 'NorthAmerica', 'standard'],
      ['france/paris', 'UOIF', 'standard'],
      ['norway/oslo', 'MuslimWorldLeague', 'standard'],
    ];
    for (const [slug, method, asr] of cases) {
      const doc = await month({ city: slug, month: '2025-03' });
      assert.deepEqual([doc.calc.defaultMethod, doc.calc.defaultAsr, doc.calc.method, doc.calc.asr],
        [method, asr, method, asr], slug);
      const chosen = await month({ city: slug, month: '2025-03', method: 'Egyptian', asr: 'standard' });
      assert.deepEqual([chosen.calc.defaultMethod, chosen.calc.method], [method, 'Egyptian'], slug);
    }
  });
});

describe('the rest of the document', () => {
  it('has every member the pages read', async () => {
    const doc = await month({ city: 'france/paris', month: '2025-02', lang: 'fr' });
    assert.equal(doc.v, 1);
    assert.equal(doc.generated, Date.UTC(2025, 2, 15) / 1000);
    assert.deepEqual(doc.city, {
      slug: 'france/paris', name: 'Paris', region: 'Île-de-France', countryName: 'France', tz: 'Europe/Paris',
    });
    for (const key of ['methodLabel', 'asrLabel', 'asr', 'defaultMethod', 'defaultAsr']) {
      assert.equal(typeof doc.calc[key], 'string', key);
    }
    assert.equal(typeof doc.qibla.bearing, 'number');
    assert.equal(doc.days.length, 28);
    assert.deepEqual(Object.keys(doc.days[0].times), SIX);
    assert.ok(Array.isArray(doc.days[0].events));
  });

  it('names the country in the asked language', async () => {
    const cases = [['en', 'Germany'], ['fr', 'Allemagne'], ['de', 'Deutschland'], ['tr', 'Almanya'], ['ar', 'ألمانيا']];
    for (const [lang, name] of cases) {
      const doc = await month({ city: 'germany/berlin', month: '2025-03', lang });
      assert.equal(doc.city.countryName, name, lang);
    }
  });

  it('gives the known qibla bearings', async () => {
    for (const [slug, bearing] of [['united-kingdom/london', 119], ['pakistan/karachi', 268]]) {
      const doc = await month({ city: slug, month: '2025-03' });
      assert.equal(Math.round(doc.qibla.bearing), bearing, slug);
    }
  });

  // Dates of the Umm al-Qura calendar as published.
  const HIJRI = [
    ['2024-03-11', 1, 'Ramadan', 1445, 'First day of Ramadan'],
    ['2024-04-10', 1, 'Shawwal', 1445, 'Eid al-Fitr'],
    ['2024-06-16', 10, 'Dhuʻl-Hijjah', 1445, 'Eid al-Adha'],
    ['2024-07-07', 1, 'Muharram', 1446, 'Islamic New Year'],
    ['2024-07-16', 10, 'Muharram', 1446, 'Ashura'],
    ['2025-03-01', 1, 'Ramadan', 1446, 'First day of Ramadan'],
    ['2025-03-27', 27, 'Ramadan', 1446, 'Laylat al-Qadr'],
    ['2025-03-30', 1, 'Shawwal', 1446, 'Eid al-Fitr'],
    ['2025-06-05', 9, 'Dhuʻl-Hijjah', 1446, 'Day of Arafah'],
    ['2025-06-06', 10, 'Dhuʻl-Hijjah', 1446, 'Eid al-Adha'],
    ['2025-06-26', 1, 'Muharram', 1447, 'Islamic New Year'],
    ['2025-06-27', 2, 'Muharram', 1447, null],
  ];

  it('agrees with the Umm al-Qura calendar and marks the occasions', async () => {
    for (const [date, d, monthName, y, occasion] of HIJRI) {
      const doc = await month({ city: 'saudi-arabia/makkah', month: date.slice(0, 7) });
      const day = doc.days.find((x) => x.date === date);
      assert.deepEqual(day.hijri, { d, month: monthName, y }, date);
      assert.deepEqual(day.events.map((e) => e.name), occasion === null ? [] : [occasion], date);
      for (const e of day.events) {
        assert.equal(typeof e.about, 'string');
        assert.equal(typeof e.major, 'boolean');
      }
    }
  });

  it('writes the Hijri month and the occasions in the asked language', async () => {
    const expected = {
      en: 'Eid al-Fitr', fr: 'Aïd al-Fitr', de: 'Eid al-Fitr', nl: 'Suikerfeest', tr: 'Ramazan Bayramı',
      ar: 'عيد الفطر', ur: 'عید الفطر', sv: 'Eid al-Fitr', da: 'Eid al-Fitr',
    };
    const abouts = new Set();
    for (const [lang, name] of Object.entries(expected)) {
      const doc = await month({ city: 'saudi-arabia/makkah', month: '2025-03', lang });
      const eid = doc.days.find((x) => x.date === '2025-03-30');
      assert.equal(eid.events[0].name, name, lang);
      assert.equal(eid.events[0].major, true);
      abouts.add(eid.events[0].about);
      if (lang === 'ar') assert.equal(eid.hijri.month, 'شوال');
      if (lang === 'tr') assert.equal(eid.hijri.month, 'Şevval');
    }
    assert.equal(abouts.size, 9);
  });

  it('answers the same request the same way, whatever the process time zone', async () => {
    const path = timesPath({ city: 'australia/sydney', month: '2025-10', school: 'sunni', lang: 'de' });
    const first = await getJson(service, path);
    const again = await getJson(service, path);
    assert.deepEqual(again.body, first.body);
    const script = `
      import { createContext } from './lib/context.mjs';
      import { buildMonthDocument } from './lib/month.mjs';
      const ctx = createContext();
      const city = ctx.cities.bySlug.get('australia/sydney');
      const doc = buildMonthDocument(ctx, { city, year: 2025, month: 10, school: 'sunni', lang: 'de', generated: ${first.body.generated} });
      process.stdout.write(JSON.stringify(doc));`;
    for (const TZ of ['Pacific/Kiritimati', 'America/St_Johns']) {
      const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], {
        cwd: new URL('..', import.meta.url), env: { ...process.env, TZ },
      });
      assert.deepEqual(JSON.parse(out), first.body, TZ);
    }
  });
});

describe('far north and far south', () => {
  const ordered = (doc, what) => {
    for (const day of doc.days) {
      const values = SIX.map((n) => day.times[n]);
      for (let i = 1; i < 6; i += 1) {
        assert.ok(Number.isInteger(values[i]) && values[i] > values[i - 1], `${what} ${day.date} ${SIX[i]}`);
      }
      assert.ok(day.asrAlt > day.times.dhuhr && day.asrAlt < day.times.maghrib, `${what} ${day.date} asrAlt`);
    }
  };

  // Checked through the builder: thousands of months over HTTP would only
  // measure the loopback.
  it('polar and sub-polar cities have six ordered times all year with every calculation', () => {
    const far = ['united-states-of-america/barrow', 'norway/tromso', 'russia/murmansk', 'iceland/reykjavik',
      'russia/st-petersburg', 'sweden/stockholm', 'argentina/ushuaia'];
    for (const slug of far) {
      const city = service.ctx.cities.bySlug.get(slug);
      for (let m = 1; m <= 12; m += 1) {
        ordered(buildDoc(city, m, { school: 'shia' }), `${slug} shia`);
        for (const method of METHODS.map(([id]) => id)) {
          ordered(buildDoc(city, m, { method }), `${slug} ${method}`);
        }
      }
    }
  });

  it('every city beyond 55° has six ordered times in June and December', () => {
    for (const city of service.ctx.cities.list.filter((c) => Math.abs(c.lat) > 55)) {
      for (const m of [6, 12]) {
        for (const school of ['sunni', 'shia']) ordered(buildDoc(city, m, { school }), `${city.slug} ${school}`);
      }
    }
  });
});

function buildDoc(city, monthNumber, choice) {
  return buildMonthDocument(service.ctx, {
    city, year: 2025, month: monthNumber, school: 'sunni', lang: 'en', generated: 0, ...choice,
  });
}
