import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { getJson, timesPath, useService } from './helpers.mjs';

const service = useService();
const LANGS = ['en', 'fr', 'de', 'nl', 'tr', 'ar', 'ur', 'sv', 'da'];

// The settings page's rule: drop empty segments and a leading language code.
function slugOf(path) {
  const parts = path.split('/').filter((p) => p !== '');
  if (LANGS.includes(parts[0])) parts.shift();
  return parts.join('/');
}

describe('the city index', () => {
  const indexes = {};

  it('is served for the nine languages as seven-value rows', async () => {
    for (const lang of LANGS) {
      const res = await getJson(service, `/data/search-${lang}.json`);
      assert.equal(res.status, 200, lang);
      indexes[lang] = res.body;
      assert.ok(res.body.length > 5000, `${lang}: ${res.body.length} rows`);
      for (const row of res.body) {
        assert.equal(row.length, 7);
        const [name, region, path, lat, lng, tz, country] = row;
        for (const text of [name, region, path, tz, country]) assert.equal(typeof text, 'string');
        assert.ok(name.length > 0 && country.length > 0);
        assert.ok(Math.abs(lat) <= 90 && Math.abs(lng) <= 180);
        assert.ok(path.startsWith(lang === 'en' ? '/' : `/${lang}/`) && path.endsWith('/'), path);
      }
    }
  });

  it('holds the same cities in the same order in every language, each slug unique', () => {
    const slugs = indexes.en.map((row) => slugOf(row[2]));
    assert.equal(new Set(slugs).size, slugs.length);
    for (const slug of slugs) {
      assert.match(slug, /^[a-z0-9-]+\/[a-z0-9-]+$/);
      assert.ok(!LANGS.includes(slug.split('/')[0]), slug);
    }
    for (const lang of LANGS) {
      assert.deepEqual(indexes[lang].map((row) => slugOf(row[2])), slugs, lang);
      assert.deepEqual(indexes[lang].map((row) => row[5]), indexes.en.map((row) => row[5]), lang);
    }
  });

  it('has valid time zones and names countries in the index\'s language', () => {
    const zones = new Set(indexes.en.map((row) => row[5]));
    for (const tz of zones) assert.doesNotThrow(() => new Intl.DateTimeFormat('en', { timeZone: tz }), tz);
    const germany = (lang) => indexes[lang].find((row) => slugOf(row[2]) === 'germany/berlin')[6];
    assert.deepEqual(LANGS.map(germany),
      ['Germany', 'Allemagne', 'Deutschland', 'Duitsland', 'Almanya', 'ألمانيا', 'جرمنی', 'Tyskland', 'Tyskland']);
  });

  it('a row\'s slug asks the service for that very city', async () => {
    const rows = indexes.ur.filter((_, i) => i % 700 === 0);
    for (const row of rows) {
      const slug = slugOf(row[2]);
      const res = await getJson(service, timesPath({ city: slug, month: '2025-03', school: 'sunni', lang: 'ur' }));
      assert.equal(res.status, 200, slug);
      assert.equal(res.body.city.slug, slug);
      assert.equal(res.body.city.tz, row[5]);
      assert.equal(res.body.city.countryName, row[6]);
    }
  });

  it('lists the largest cities first and keeps namesakes apart', () => {
    const slugs = indexes.en.map((row) => slugOf(row[2]));
    assert.ok(slugs.indexOf('pakistan/karachi') < 50);
    const londons = indexes.en.filter((row) => row[0] === 'London').map((row) => slugOf(row[2]));
    assert.ok(londons.includes('united-kingdom/london') && londons.includes('canada/london'), londons.join());
  });
});
