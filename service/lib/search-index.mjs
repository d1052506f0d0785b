// The city-index rows of one language: name, region, path, latitude,
// longitude, time zone and country.
const round = (x) => Math.round(x * 1e4) / 1e4;

export function cityPath(slug, lang) {
  return lang === 'en' ? `/${slug}/` : `/${lang}/${slug}/`;
}

export function searchRows(ctx, lang) {
  return ctx.cities.list.map((city) => [
    city.name,
    city.region,
    cityPath(city.slug, lang),
    round(city.lat),
    round(city.lng),
    city.tz,
    ctx.countryName(city, lang),
  ]);
}
