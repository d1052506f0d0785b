// Hijri dates of the Umm al-Qura calendar, through the runtime's ICU data.
import { LANGS } from './slug.mjs';

const NUMERIC = new Intl.DateTimeFormat('en-u-ca-islamic-umalqura-nu-latn', {
  timeZone: 'UTC', day: 'numeric', month: 'numeric', year: 'numeric',
});

const MONTH_NAMES = new Map(LANGS.map((lang) => [lang, new Intl.DateTimeFormat(
  `${lang}-u-ca-islamic-umalqura`, { timeZone: 'UTC', month: 'long' })]));

// The civil day y-m-d (month 1..12) as { d, m, y } of the Hijri calendar;
// noon keeps the day clear of any boundary.
function hijriNumbers(y, m, d) {
  const noon = new Date(Date.UTC(2000, m - 1, d, 12));
  noon.setUTCFullYear(y);
  const parts = {};
  for (const { type, value } of NUMERIC.formatToParts(noon)) parts[type] = value;
  return { d: Number(parts.day), m: Number(parts.month), y: Number(parts.year), noon };
}

export function hijriDate(y, m, d, lang) {
  const h = hijriNumbers(y, m, d);
  return { d: h.d, month: MONTH_NAMES.get(lang).format(h.noon), y: h.y, monthNumber: h.m };
}
