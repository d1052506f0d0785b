// The major Islamic occasions, by Hijri month and day, in the languages of the string tables.
import { readFileSync } from 'node:fs';
import { LANGS } from './slug.mjs';

export function loadOccasions(file = new URL('../data/occasions.json', import.meta.url)) {
  const byDay = new Map();
  for (const entry of JSON.parse(readFileSync(file, 'utf8'))) {
    const perLang = Object.fromEntries(LANGS.map((lang) => {
      const [name, about] = entry.text[lang] ?? entry.text.en;
      return [lang, Object.freeze({ name, about, major: entry.major === true })];
    }));
    const key = `${entry.month}-${entry.day}`;
    byDay.set(key, [...(byDay.get(key) ?? []), perLang]);
  }
  // The occasions of a Hijri day, as new records for one answer.
  return (hijriMonth, hijriDay, lang) =>
    (byDay.get(`${hijriMonth}-${hijriDay}`) ?? []).map((perLang) => ({ ...perLang[lang] }));
}
