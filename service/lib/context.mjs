// Everything the service holds in memory, loaded once at start.
import { readFileSync } from 'node:fs';
import { loadCities } from './cities.mjs';
import { countryNamer } from './countries.mjs';
import { loadCountryDefaults } from './defaults.mjs';
import { loadLabels } from './labels.mjs';
import { loadOccasions } from './occasions.mjs';
import { searchIndex } from './search-index.mjs';

const REPO = new URL('../../', import.meta.url);

// The program's own version, from the top-level build description.
export function programVersion(root = REPO) {
  try {
    const cmake = readFileSync(new URL('CMakeLists.txt', root), 'utf8');
    const found = /project\s*\(\s*peloryn\s+VERSION\s+([0-9][0-9.]*)/i.exec(cmake);
    if (found) return found[1];
  } catch {
    // Fall through to the service's own version.
  }
  return JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8')).version;
}

export function createContext({
  stringsDir = new URL('src/i18n/', REPO),
  version = programVersion(),
  position = null,
  now = () => Date.now(),
} = {}) {
  const cities = loadCities();
  const countryName = countryNamer();
  return Object.freeze({
    cities,
    labels: loadLabels(stringsDir),
    occasions: loadOccasions(),
    countryDefaults: loadCountryDefaults(),
    countryName,
    searchIndex: searchIndex(cities, countryName),
    version,
    position,
    now,
  });
}
