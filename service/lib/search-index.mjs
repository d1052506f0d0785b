// The city-index rows of one language: name, region, path, latitude,
// longitude, time zone and country. The parts that no language changes are
// written as JSON once; each request joins them with the language's path
// prefix and country names.
const round = (x) => Math.round(x * 1e4) / 1e4;

export function cityPath(slug, lang) {
  return lang === 'en' ? `/${slug}/` : `/${lang}/${slug}/`;
}

function fixedParts(city) {
  const nameAndRegion = JSON.stringify([city.name, city.region]).slice(1, -1);
  // Slugs are lower-case ASCII letters, digits, "-" and "/": safe in JSON.
  const place = `${round(city.lat)},${round(city.lng)},${JSON.stringify(city.tz)}`;
  return { nameAndRegion, slug: city.slug, place };
}

export function searchIndex(cities, countryName) {
  const fixed = cities.list.map(fixedParts);
  const quotedNames = new Map();
  return (lang) => {
    const prefix = lang === 'en' ? '/' : `/${lang}/`;
    const quoted = (city) => {
      const key = `${lang}|${city.iso2}|${city.country}`;
      let text = quotedNames.get(key);
      if (text === undefined) {
        text = JSON.stringify(countryName(city, lang));
        quotedNames.set(key, text);
      }
      return text;
    };
    const rows = cities.list.map((city, i) => {
      const f = fixed[i];
      return `[${f.nameAndRegion},"${prefix}${f.slug}/",${f.place},${quoted(city)}]`;
    });
    return `[${rows.join(',')}]`;
  };
}
