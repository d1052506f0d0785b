// Builds the month document of one city, school, calculation and language.
import { Coordinates, PrayerTimes, Qibla } from 'adhan';
import { parametersFor } from './methods.mjs';
import { hijriDate } from './hijri.mjs';

const SIX = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];

const pad = (n) => String(n).padStart(2, '0');
const seconds = (date) => Math.floor(date.getTime() / 1000);

export function daysInMonth(year, month) {
  const last = new Date(0);
  last.setUTCFullYear(year, month, 0);
  return last.getUTCDate();
}

// adhan reads the calendar day from the date's local fields; local noon of
// that day keeps the answer the same whatever the process's time zone.
function dayTimes(coordinates, year, month, day, params) {
  const local = new Date(2000, month - 1, day, 12);
  local.setFullYear(year);
  return new PrayerTimes(coordinates, local, params);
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
    const pt = dayTimes(coordinates, year, month, day, params);
    const alt = dayTimes(coordinates, year, month, day, altParams);
    const hijri = hijriDate(year, month, day, lang);
    days.push({
      date: `${year}-${pad(month)}-${pad(day)}`,
      times: Object.fromEntries(SIX.map((name) => [name, seconds(pt[name])])),
      asrAlt: seconds(alt.asr),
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
