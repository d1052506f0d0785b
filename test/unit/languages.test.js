// The settings page carries its own copy of the languages' one list
// (src/i18n/languages.json), since it needs the list before it can load
// anything; each language of the list has its string table.
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';

const src = new URL('../../src/', import.meta.url);
const languages = JSON.parse(readFileSync(new URL('i18n/languages.json', src), 'utf8'));

it('the settings page lists the languages of languages.json, in its order', () => {
  const setup = readFileSync(new URL('js/setup.js', src), 'utf8');
  const line = setup.match(/^const LANGS = Object\.freeze\(\[([^\]]*)\]\);$/m);
  assert.ok(line, 'setup.js declares LANGS on one line');
  const listed = [...line[1].matchAll(/'([^']*)'/g)].map((m) => m[1]);
  assert.deepEqual(listed, languages);
});

it('every listed language has its string table', () => {
  for (const code of languages) assert.ok(existsSync(new URL(`i18n/${code}.json`, src)), code);
});
