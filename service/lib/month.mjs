// Builds the month document of one city, school, calculation and language.
import { Coordinates, PrayerTimes, Qibla } from 'adhan';
import { parametersFor } from './methods.mjs';
import { hijriDate } from './hijri.mjs';

const SIX = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];

const pad = (n) => String(n).padStart(2, '0');
// adhan rounds to the minute but keeps the milliseconds of its input.
const seconds = (ms) => Math.floor(ms / 1000);

export function daysInMonth(year, month) {
  const last = new Date(0);
  last.setUTCFullYear(year, month, 0);
  return last.getUTCDate();
}

// adhan reads the calendar day from the date's local fields; local noon of
// that day keeps the answer the same whatever the process's time zone.
function adhanTimes(coordinates, year, month, day, params) {
  const local = new Date(2000, month - 1, day, 12);
  local.setFullYear(year);
  const pt = new PrayerTimes(coordinates, local, params);
  const times = Object.fromEntries(SIX.map((name) => [name, seconds(pt[name].getTime())]));
  // An angle-based Maghrib counts only before Isha, as adhan has it; the
  // rounding to the minute can still make the two meet.
  if (params.maghribAngle && times.maghrib >= times.isha) times.maghrib = seconds(pt.sunset.getTime());
  return times;
}

function inOrder(times, altAsr) {
  const values = SIX.map((name) => times[name]);
  if (!values.every(Number.isFinite) || !Number.isFinite(altAsr)) return false;
  for (let i = 1; i < values.length; i += 1) if (!(values[i] > values[i - 1])) return false;
  return altAsr > times.dhuhr && altAsr < times.maghrib;
}

// Near the polar circles adhan's twilight rules can leave a day with times
// out of order (an Asr before Dhuhr when the sun barely rises, a Maghrib
// after Isha in the shortest nights). Such a day takes the times of the
// nearest latitude where they are in order, the usual rule for places
// where the signs fail.
const FALLBACK_LATITUDES = [65, 60, 55, 50, 45];

function dayTimes(lat, lng, date, params, altParams) {
  const latitudes = [lat, ...FALLBACK_LATITUDES.filter((l) => l < Math.abs(lat)).map((l) => Math.sign(lat) * l)];
  for (const latitude of latitudes) {
    const coordinates = new Coordinates(latitude, lng);
    const times = adhanTimes(coordinates, ...date, params);
    const altAsr = adhanTimes(coordinates, ...date, altParams).asr;
    if (inOrder(times, altAsr)) return { times, altAsr };
  }
  throw new Error(`no ordered times for ${lat},${lng} on ${date.join('-')}`);
}

export function buildMonthDocument(ctx, request) {
  const { city, year, month, school, lang } = request;
  const defaults = ctx.countryDefaults(city.iso2);
  const sunni = school !== 'shia';
  const method = sunni ? request.method ?? defaults.method : null;
  const asr = sunni ? request.asr ?? defaults.asr : 'standard';
  const otherAsr = asr === 'hanafi' ? 'standard' : 'hanafi';
  const coordinates = new Coordinates(city.lat, city.lng);
  const params = parametersFor({ school, method, asr }, coordinates);
  const altParams = parametersFor({ school, method, asr: otherAsr }, coordinates);
  const labels = ctx.labels[lang];

  const days = [];
  const count = daysInMonth(year, month);
  for (let day = 1; day <= count; day += 1) {
    const { times, altAsr } = dayTimes(city.lat, city.lng, [year, month, day], params, altParams);
    const hijri = hijriDate(year, month, day, lang);
    days.push({
      date: `${year}-${pad(month)}-${pad(day)}`,
      times,
      asrAlt: altAsr,
      hijri: { d: hijri.d, month: hijri.month, y: hijri.y },
      events: ctx.occasions(hijri.monthNumber, hijri.d, lang),
    });
  }

  const calc = {
    ...(sunni ? { method } : {}),
    methodLabel: sunni ? labels.methods[method] : labels.shia,
    asr,
    asrLabel: asr === 'hanafi' ? labels.asrHanafi : labels.asrStandard,
    jafariaOffered: true,
    defaultMethod: defaults.method,
    defaultAsr: defaults.asr,
  };
  return {
    v: 1,
    month: `${year}-${pad(month)}`,
    generated: request.generated,
    city: {
      slug: city.slug,
      name: city.name,
      region: city.region,
      countryName: ctx.countryName(city, lang),
      tz: city.tz,
    },
    calc,
    qibla: { bearing: Math.round(Qibla(coordinates) * 100) / 100 },
    days,
  };
}
