// Country names in each language, looked up once per country and language.
import { LANGS } from './slug.mjs';

export function countryNamer() {
  const names = new Map(LANGS.map((lang) => [lang, new Map()]));
  const display = new Map(LANGS.map((lang) => [lang, new Intl.DisplayNames([lang], { type: 'region' })]));
  return (city, lang) => {
    const known = names.get(lang);
    let name = known.get(city.iso2);
    if (name === undefined) {
      name = city.country;
      try {
        const found = city.iso2 === '' ? undefined : display.get(lang).of(city.iso2);
        if (typeof found === 'string' && found !== '' && found !== city.iso2) name = found;
      } catch {
        // An ISO code unknown to the runtime keeps the data set's own name.
      }
      known.set(city.iso2, name);
    }
    return name;
  };
}
