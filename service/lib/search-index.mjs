// The city-index rows of one language: name, region, path, latitude,
// longitude, time zone and country. The parts that no language changes are
// encoded as JSON bytes once; each request joins them with the language's
// path prefix and country names, so an index costs a few copies of memory.
const round = (x) => Math.round(x * 1e4) / 1e4;
const bytes = (text) => Buffer.from(text, 'utf8');

function fixedParts(city) {
  const nameAndRegion = JSON.stringify([city.name, city.region]).slice(0, -1);
  // Slugs are lower-case ASCII letters, digits, "-" and "/": safe in JSON.
  const place = `${city.slug}/",${round(city.lat)},${round(city.lng)},${JSON.stringify(city.tz)},`;
  return [bytes(`${nameAndRegion},"`), bytes(place)];
}

const OPEN = bytes('[');
const COMMA = bytes(',');
const CLOSE = bytes(']');

// A function from a language code to the index as UTF-8 JSON bytes.
export function searchIndex(cities, countryName) {
  const fixed = cities.list.map(fixedParts);
  const countries = new Map();
  const country = (city, lang) => {
    const key = `${lang}|${city.iso2}|${city.country}`;
    let encoded = countries.get(key);
    if (encoded === undefined) {
      encoded = bytes(`${JSON.stringify(countryName(city, lang))}]`);
      countries.set(key, encoded);
    }
    return encoded;
  };
  return (lang) => {
    const prefix = bytes(lang === 'en' ? '/' : `/${lang}/`);
    const parts = [OPEN];
    cities.list.forEach((city, i) => {
      if (i > 0) parts.push(COMMA);
      parts.push(fixed[i][0], prefix, fixed[i][1], country(city, lang));
    });
    parts.push(CLOSE);
    return Buffer.concat(parts);
  };
}
