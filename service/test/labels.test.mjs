import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, describe, it } from 'node:test';
import { loadLabels } from '../lib/labels.mjs';

const folder = mkdtempSync(join(tmpdir(), 'peloryn-labels-'));
after(() => rmSync(folder, { recursive: true, force: true }));

function write(name, value) {
  writeFileSync(join(folder, name), typeof value === 'string' ? value : JSON.stringify(value));
}

describe('labels from the string tables', () => {
  it('without any table every language speaks the built-in English', () => {
    const labels = loadLabels(pathToFileURL(join(folder, 'missing')));
    for (const lang of ['en', 'ar', 'da']) {
      assert.equal(labels[lang].methods.Karachi, 'University of Islamic Sciences, Karachi');
      assert.equal(labels[lang].methods.UOIF, 'UOIF (France, 12°)');
      assert.equal(labels[lang].shia, 'Shia (Fiqh Jafaria)');
      assert.equal(labels[lang].asrHanafi, 'Asr (Hanafi)');
      assert.equal(labels[lang].prayers.isha, 'Isha');
    }
  });

  it('reads each language\'s table and falls back to English key by key and table by table', () => {
    write('en.json', {
      methods: { Karachi: 'Karachi (en)', Turkey: 'Turkey (en)' },
      site: { shia: 'Shia (en)', asrStandardShort: 'Standard (en)', asrHanafiShort: 'Hanafi (en)' },
      prayers: { fajr: 'Fajr (en)' },
    });
    write('fr.json', { methods: { Karachi: 'Karachi (fr)', Turkey: 42 }, site: { shia: 'Chiite (fr)' } });
    write('de.json', '{ not json');
    write('nl.json', 'null');
    const labels = loadLabels(pathToFileURL(folder));
    const cases = [
      ['en', 'Karachi (en)', 'Turkey (en)', 'Shia (en)', 'Standard (en)', 'Fajr (en)'],
      ['fr', 'Karachi (fr)', 'Turkey (en)', 'Chiite (fr)', 'Standard (en)', 'Fajr (en)'],
      ['de', 'Karachi (en)', 'Turkey (en)', 'Shia (en)', 'Standard (en)', 'Fajr (en)'],
      ['nl', 'Karachi (en)', 'Turkey (en)', 'Shia (en)', 'Standard (en)', 'Fajr (en)'],
      ['sv', 'Karachi (en)', 'Turkey (en)', 'Shia (en)', 'Standard (en)', 'Fajr (en)'],
    ];
    for (const [lang, karachi, turkey, shia, standard, fajr] of cases) {
      const l = labels[lang];
      assert.deepEqual([l.methods.Karachi, l.methods.Turkey, l.shia, l.asrStandard, l.prayers.fajr],
        [karachi, turkey, shia, standard, fajr], lang);
      // Keys that no table has keep the built-in English.
      assert.equal(l.methods.Dubai, 'Dubai');
      assert.equal(l.prayers.maghrib, 'Maghrib');
    }
  });
});
