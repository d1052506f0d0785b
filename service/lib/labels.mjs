// The display texts the service writes into its answers, read once at start
// from the program's string tables so that both speak with one voice.
import { readFileSync } from 'node:fs';
import { LANGS } from './slug.mjs';

// Used when not even the English table can be read.
const BUILT_IN = Object.freeze({
  methods: {
    MuslimWorldLeague: 'Muslim World League',
    NorthAmerica: 'ISNA (North America)',
    MoonsightingCommittee: 'Moonsighting Committee',
    Egyptian: 'Egyptian General Authority',
    Karachi: 'University of Islamic Sciences, Karachi',
    UmmAlQura: 'Umm al-Qura, Makkah',
    Dubai: 'Dubai',
    Kuwait: 'Kuwait',
    Qatar: 'Qatar',
    Singapore: 'Singapore (MUIS)',
    Tehran: 'Institute of Geophysics, Tehran',
    Turkey: 'Diyanet (Turkey)',
    UOIF: 'UOIF (France, 12°)',
  },
  prayers: {
    fajr: 'Fajr', sunrise: 'Sunrise', dhuhr: 'Dhuhr', asr: 'Asr', maghrib: 'Maghrib', isha: 'Isha',
  },
  asrStandard: 'Asr (Standard)',
  asrHanafi: 'Asr (Hanafi)',
  shia: 'Shia (Fiqh Jafaria)',
});

function readTable(dir, lang) {
  try {
    const table = JSON.parse(readFileSync(new URL(`${lang}.json`, dir), 'utf8'));
    return table !== null && typeof table === 'object' ? table : null;
  } catch {
    return null;
  }
}

const text = (value, fallback) => (typeof value === 'string' && value !== '' ? value : fallback);

function textsOf(table, fallback) {
  const section = (name) => (table?.[name] !== null && typeof table?.[name] === 'object' ? table[name] : {});
  const pick = (name, keys) => Object.fromEntries(
    Object.entries(keys).map(([key, value]) => [key, text(section(name)[key], value)]));
  return Object.freeze({
    methods: Object.freeze(pick('methods', fallback.methods)),
    prayers: Object.freeze(pick('prayers', fallback.prayers)),
    asrStandard: text(section('site').asrStandardShort, fallback.asrStandard),
    asrHanafi: text(section('site').asrHanafiShort, fallback.asrHanafi),
    shia: text(section('site').shia, fallback.shia),
  });
}

// dir: a file URL of the folder holding <lang>.json. A language whose table
// is missing or unreadable speaks English; a key missing in a table too.
export function loadLabels(dir) {
  const folder = dir.href.endsWith('/') ? dir : new URL(`${dir.href}/`);
  const english = textsOf(readTable(folder, 'en'), BUILT_IN);
  return Object.freeze(Object.fromEntries(LANGS.map((lang) => {
    const table = lang === 'en' ? null : readTable(folder, lang);
    return [lang, table === null ? english : textsOf(table, english)];
  })));
}
