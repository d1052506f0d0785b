// The city table, built once at start from the city-timezones data set.
import { createRequire } from 'node:module';
import { slugPart } from './slug.mjs';

const require = createRequire(import.meta.url);

// The data set writes Kosovo without an ISO code.
const ISO_BY_COUNTRY = { Kosovo: 'XK' };

function isoCode(row) {
  if (/^[A-Z]{2}$/.test(row.iso2 ?? '')) return row.iso2;
  return ISO_BY_COUNTRY[row.country] ?? '';
}

function zoneChecker() {
  const known = new Map();
  return (tz) => {
    if (typeof tz !== 'string' || tz === '') return false;
    if (!known.has(tz)) {
      let ok = true;
      try {
        new Intl.DateTimeFormat('en', { timeZone: tz });
      } catch {
        ok = false;
      }
      known.set(tz, ok);
    }
    return known.get(tz);
  };
}

const textOrder = (a, b) => (a < b ? -1 : a > b ? 1 : 0);

function byPopulation(a, b) {
  return (b.pop ?? 0) - (a.pop ?? 0) || textOrder(a.city, b.city) ||
    textOrder(a.province ?? '', b.province ?? '');
}

// Larger cities get the short slug "country/city"; a smaller namesake in the
// same country takes its province, then a number, so every slug is unique
// and stable for the locked data set.
function uniqueSlug(row, taken) {
  const country = slugPart(row.country) || slugPart(isoCode(row)) || 'country';
  const city = slugPart(row.city) || slugPart(row.city_ascii ?? '') || 'city';
  const province = slugPart(row.province ?? '');
  const candidates = [`${country}/${city}`];
  if (province !== '' && province !== city) candidates.push(`${country}/${city}-${province}`);
  for (const slug of candidates) if (!taken.has(slug)) return slug;
  const base = candidates[candidates.length - 1];
  for (let n = 2; ; n += 1) if (!taken.has(`${base}-${n}`)) return `${base}-${n}`;
}

export function buildCities(rows) {
  const validZone = zoneChecker();
  const list = [];
  const bySlug = new Map();
  const usable = rows.filter((r) => validZone(r.timezone) && Number.isFinite(r.lat) &&
    Number.isFinite(r.lng) && typeof r.city === 'string' && r.city.trim() !== '');
  for (const row of usable.sort(byPopulation)) {
    const city = Object.freeze({
      slug: uniqueSlug(row, bySlug),
      name: row.city.trim(),
      region: (row.province ?? '').trim(),
      iso2: isoCode(row),
      country: row.country ?? '',
      lat: row.lat,
      lng: row.lng,
      tz: row.timezone,
    });
    list.push(city);
    bySlug.set(city.slug, city);
  }
  return Object.freeze({ list: Object.freeze(list), bySlug });
}

export function loadCities() {
  return buildCities(require('city-timezones').cityMapping);
}
