// The calculation a city uses when the user has chosen none, by country.
import { readFileSync } from 'node:fs';

export function loadCountryDefaults(file = new URL('../data/country-defaults.json', import.meta.url)) {
  const table = JSON.parse(readFileSync(file, 'utf8'));
  return (iso2) => table.countries[iso2] ?? table.fallback;
}
