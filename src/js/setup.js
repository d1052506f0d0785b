// The settings page: every control edits one draft of the settings, and
// nothing takes effect until Save hands the whole draft to the native side.
// The city index, the position and the city's defaults all come through
// commands; the page never talks to the service itself.

import {
  FIVE, CALLS, invoke, listen, currentWindow, loadStrings, fill, applyLanguage, showStartFailure,
  knownZone,
} from './core.js';
import { CREDITS } from './credits.js';

// The list of src/i18n/languages.json, which a page cannot read before it
// starts; a unit test holds the two the same.
const LANGS = Object.freeze(['en', 'fr', 'de', 'nl', 'tr', 'ar', 'ur', 'sv', 'da']);
// The fields of the settings record.
const FIELDS = Object.freeze([
  'city', 'school', 'method', 'asr', 'lang', 'notify', 'adhan', 'sound', 'prayers', 'jumuah',
  'quiet', 'clock', 'size', 'theme', 'hour12', 'autostart', 'autoUpdate', 'expanded', 'pos',
]);
const MAX_RESULTS = 8;
const MIN_QUERY = 2;
const EARTH_DIAMETER_KM = 12742;
const DETECT_LIMIT_KM = 150;

// City-index row positions.
const ROW = Object.freeze({ name: 0, region: 1, path: 2, lat: 3, lng: 4, tz: 5, country: 6 });

const $ = (id) => document.getElementById(id);
const ignore = () => {};
const hasOwn = (object, key) => Boolean(object) && Object.prototype.hasOwnProperty.call(object, key);
const text = (value) => (typeof value === 'string' ? value : '');

const el = {
  lang: $('lang'),
  chosen: $('chosen'),
  detect: $('detect'),
  status: $('detect-status'),
  q: $('q'),
  results: $('results'),
  shia: $('shia'),
  shiaNo: $('shia-no'),
  sunniOpts: $('sunni-opts'),
  method: $('method'),
  asr: $('asr'),
  notify: $('notify'),
  prayers: $('prayers'),
  sound: $('sound'),
  test: $('test'),
  credits: $('credits'),
  ver: $('ver'),
  cancel: $('cancel'),
  save: $('save'),
  saveFailed: $('save-failed'),
  main: document.querySelector('main'),
  chime: $('chime'),
  adhan: $('adhan'),
};

const state = {
  draft: null,
  S: null,
  tables: {},
  version: '',
  // The rows of the draft's language, and their names normalised once.
  index: [],
  names: [],
  preview: null,
  seq: 0,
  ready: false,
  status: null,
  testPlaying: false,
  // The draft's fields that the user changed on this page; the others
  // follow changes made elsewhere (the tray, the widget) while it is open.
  touched: new Set(),
};

const touch = (...fields) => { for (const field of fields) state.touched.add(field); };
const copy = (value) => (value === undefined ? undefined : JSON.parse(JSON.stringify(value)));

// Start

// A saved city whose zone no formatter here takes (a record without one,
// or written by hand) can show no time: the page asks for the city again.
function forgetCityWithoutZone(draft) {
  if (draft.city && !knownZone(draft.city.tz)) draft.city = null;
}

async function start() {
  state.draft = await invoke('get_settings');
  forgetCityWithoutZone(state.draft);
  state.version = await invoke('app_info').then((info) => text(info?.version), () => '');
  const tables = await Promise.all(LANGS.map((code) => loadStrings(code)));
  LANGS.forEach((code, i) => { state.tables[code] = tables[i]; });
  el.lang.replaceChildren(...LANGS.map((code) => option(code, state.tables[code].nativeName)));
  wireControls();
  await listen('focus-section', (event) => focusSection(event?.payload));
  await listen('settings-changed', (event) => followSettings(event?.payload));

  setLanguage(state.draft.lang);
  const { draft } = state;
  showChoices();

  showCity();
  await refreshPreview();
  if (location.hash === '#city' || !draft.city) el.q.focus();
  state.ready = true;
  document.body.dataset.state = 'ready';
}

// The radios and tick boxes as the draft holds them.
function showChoices() {
  const { draft } = state;
  checkRadio('school', draft.school);
  checkRadio('size', draft.size);
  checkRadio('theme', draft.theme || 'auto');
  setClockRadios();
  $('jumuah').checked = draft.jumuah === true;
  $('quiet').checked = draft.quiet === true;
  $('showclock').checked = draft.clock === true;
  $('autostart').checked = draft.autostart === true;
  $('autoupdate').checked = draft.autoUpdate === true;
  el.sunniOpts.hidden = draft.school === 'shia';
}

// Settings saved elsewhere while the page is open: the fields the user has
// not changed here take the new values, so that Save does not undo them.
function followSettings(settings) {
  if (!settings || typeof settings !== 'object' || !state.draft) return;
  const { draft } = state;
  const before = { lang: draft.lang, slug: draft.city?.slug ?? null, school: draft.school };
  for (const field of FIELDS) {
    if (hasOwn(settings, field) && !state.touched.has(field)) draft[field] = copy(settings[field]);
  }
  forgetCityWithoutZone(draft);
  if (!state.S) return;  // the start shows the draft as it then is
  if (draft.lang !== before.lang) {
    setLanguage(draft.lang);
  } else {
    buildReminders();
    buildPrayers();
    buildCalcSelects();
  }
  showChoices();
  takePreviewNames();
  showCity();
  if (draft.lang !== before.lang || (draft.city?.slug ?? null) !== before.slug
    || draft.school !== before.school) {
    refreshPreview();
  }
}

function startFailed(error) {
  showStartFailure(error);
  document.body.dataset.state = 'failed';
}

function option(value, label) {
  const node = document.createElement('option');
  node.value = value;
  node.textContent = label;
  return node;
}

function checkRadio(name, value) {
  for (const radio of document.getElementsByName(name)) radio.checked = radio.value === value;
}

// Language

function setLanguage(code) {
  const { draft } = state;
  draft.lang = code;
  const S = state.tables[code] ?? state.tables.en;
  state.S = S;
  applyLanguage(S);
  el.lang.value = code;
  document.title = S.app.setupTitle;
  $('welcome').textContent = S.app.welcome;
  for (const node of document.querySelectorAll('[data-t]')) node.textContent = text(S.app[node.dataset.t]);
  for (const node of document.querySelectorAll('[data-s]')) node.textContent = text(S.site[node.dataset.s]);
  el.detect.textContent = S.app.detect;
  el.q.placeholder = S.site.searchPlaceholder;
  el.test.textContent = testLabel();
  el.ver.textContent = fill(S.app.version, { v: state.version });
  showStatus();

  buildReminders();
  buildPrayers();
  el.credits.textContent = fill(S.app.credits, {
    list: CREDITS.map((c) => `${c.title} (${c.author}, ${c.license})`).join('; '),
  });
  buildCalcSelects();
  if (state.ready) setClockRadios();

  state.index = [];
  state.names = [];
  loadIndex(code);
}

// The reminder and sound selects in the current language, on the draft's values.
function buildReminders() {
  const { S, draft } = state;
  el.notify.replaceChildren(
    option('off', S.app.off),
    option('0', S.app.atTime),
    ...['5', '10', '15'].map((n) => option(n, fill(S.app.before, { n }))),
  );
  el.notify.value = draft.notify === null || draft.notify === undefined ? 'off' : String(draft.notify);
  el.sound.replaceChildren(
    option('off', S.app.soundOff),
    option('chime', S.app.soundChime),
    option('adhan', S.app.soundAdhan),
  );
  el.sound.value = draft.sound || 'off';
}

function buildPrayers() {
  const chosen = new Set(state.draft.prayers ?? []);
  el.prayers.replaceChildren(...FIVE.map((key) => {
    const label = document.createElement('label');
    label.className = 'check';
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.value = key;
    box.checked = chosen.has(key);
    box.addEventListener('change', () => {
      touch('prayers');
      // Always in the order of the day, whatever the order of the clicks.
      state.draft.prayers = [...el.prayers.querySelectorAll('input')]
        .filter((b) => b.checked).map((b) => b.value);
    });
    const name = document.createElement('span');
    name.textContent = state.S.prayers[key];
    label.append(box, name);
    return label;
  }));
}

function setClockRadios() {
  const { hour12 } = state.draft;
  const twelve = hour12 === true || hour12 === false ? hour12 : state.S.hour12 === true;
  checkRadio('clock', twelve ? '12' : '24');
}

// Only the rows of the language still chosen when they arrive are kept.
function loadIndex(lang) {
  return invoke('city_index', { lang }).then((rows) => {
    if (state.draft.lang !== lang) return;
    state.index = Array.isArray(rows) ? rows.filter(Array.isArray) : [];
    state.names = state.index.map((row) => normalise(text(row[ROW.name])));
  }, ignore);
}

// City search

function normalise(value) {
  return value.trim().normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
}

function matchCities(query) {
  const prefix = [];
  const other = [];
  for (let i = 0; i < state.index.length && prefix.length < MAX_RESULTS; i += 1) {
    const name = state.names[i];
    if (name.startsWith(query)) prefix.push(state.index[i]);
    else if (other.length < MAX_RESULTS && name.includes(query)) other.push(state.index[i]);
  }
  return [...prefix, ...other].slice(0, MAX_RESULTS);
}

function search() {
  const query = normalise(el.q.value);
  if ([...query].length < MIN_QUERY) {
    el.results.hidden = true;
    return;
  }
  const rows = matchCities(query);
  if (rows.length === 0) {
    const none = document.createElement('li');
    none.className = 'none';
    none.textContent = state.index.length > 0 ? state.S.site.noResults : state.S.app.noData;
    el.results.replaceChildren(none);
  } else {
    el.results.replaceChildren(...rows.map((row, i) => resultRow(row, i === 0)));
  }
  el.results.hidden = false;
}

function resultRow(row, selected) {
  const item = document.createElement('li');
  item.setAttribute('role', 'option');
  item.setAttribute('aria-selected', selected ? 'true' : 'false');
  item.textContent = text(row[ROW.name]);
  const region = text(row[ROW.region]);
  if (region) {
    const span = document.createElement('span');
    span.className = 'region';
    span.textContent = ` · ${region}`;
    item.append(span);
  }
  item.addEventListener('click', () => pickCity(row));
  return item;
}

// Enter takes the first row of the list on show; rows kept in a hidden list
// belong to an older query and are not picked.
function searchKey(event) {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  if (el.results.hidden) return;
  el.results.querySelector('[role="option"]')?.click();
}

// Picking and showing the city

function slugOf(path) {
  const parts = text(path).split('/').filter((part) => part !== '');
  if (parts.length > 0 && LANGS.includes(parts[0])) parts.shift();
  return parts.join('/');
}

function pickCity(row) {
  const { draft } = state;
  touch('city', 'method', 'asr');
  draft.city = {
    slug: slugOf(row[ROW.path]),
    name: text(row[ROW.name]),
    region: text(row[ROW.region]),
    country: text(row[ROW.country]),
    tz: text(row[ROW.tz]),
  };
  // A new city starts on its own defaults.
  draft.method = null;
  draft.asr = null;
  el.method.value = '';
  el.asr.value = '';
  el.q.value = '';
  el.results.hidden = true;
  showCity();
  refreshPreview();
}

function previewCity() {
  const city = state.preview?.city;
  return city && state.draft.city && city.slug === state.draft.city.slug ? city : null;
}

function showCity() {
  const { city } = state.draft;
  if (!city) {
    el.chosen.hidden = true;
    return;
  }
  const same = previewCity();
  const name = document.createElement('b');
  name.textContent = same && typeof same.name === 'string' ? same.name : city.name;
  const country = same && typeof same.countryName === 'string' ? same.countryName : city.country;
  const place = [city.region, country].filter((part) => part).join(', ');
  const parts = [name];
  if (place) {
    const span = document.createElement('span');
    span.className = 'place';
    span.textContent = ` · ${place}`;
    parts.push(span);
  }
  el.chosen.replaceChildren(...parts);
  el.chosen.hidden = false;
  el.save.disabled = false;
}

// Detection

function haversineKm(lat1, lng1, lat2, lng2) {
  const rad = Math.PI / 180;
  const p1 = lat1 * rad;
  const p2 = lat2 * rad;
  const h = Math.sin((p2 - p1) / 2) ** 2
    + Math.cos(p1) * Math.cos(p2) * Math.sin(((lng2 - lng1) * rad) / 2) ** 2;
  return EARTH_DIAMETER_KM * Math.asin(Math.sqrt(Math.min(1, h)));
}

// The first of equally near rows stays; a row without a distance never wins.
function nearestRow(lat, lng) {
  let best = null;
  let bestKm = Infinity;
  for (const row of state.index) {
    const km = haversineKm(lat, lng, row[ROW.lat], row[ROW.lng]);
    if (typeof row[ROW.lat] === 'number' && typeof row[ROW.lng] === 'number' && km < bestKm) {
      best = row;
      bestKm = km;
    }
  }
  return best ? { row: best, km: bestKm } : null;
}

function showStatus() {
  el.status.textContent = state.status ? fill(state.S.app[state.status.key], state.status.values) : '';
}

function setStatus(key, values) {
  state.status = key ? { key, values } : null;
  showStatus();
}

async function detect() {
  setStatus('detecting');
  el.detect.disabled = true;
  try {
    if (state.index.length === 0) await loadIndex(state.draft.lang);
    const position = await invoke('locate').catch(() => null);
    const found = position && position.ok === true && state.index.length > 0
      && typeof position.lat === 'number' && typeof position.lng === 'number'
      ? nearestRow(position.lat, position.lng) : null;
    if (!found || !(found.km <= DETECT_LIMIT_KM)) {
      setStatus('detectFailed');
      el.q.focus();
      return;
    }
    pickCity(found.row);
    setStatus('detected', { city: text(found.row[ROW.name]) });
  } finally {
    el.detect.disabled = false;
  }
}

// Preview: the city's default calculation, and whether Shia times exist.

async function refreshPreview() {
  const { draft } = state;
  if (!draft.city) {
    el.save.disabled = true;
    return;
  }
  state.seq += 1;
  const mine = state.seq;
  const settings = { ...draft, method: null, asr: null };
  const answer = await invoke('preview_times', { settings }).catch(() => null);
  if (mine !== state.seq) return;
  state.preview = answer && typeof answer === 'object' ? answer : null;

  takePreviewNames();

  const offered = state.preview ? state.preview.calc?.jafariaOffered !== false : true;
  el.shia.disabled = !offered;
  el.shiaNo.hidden = offered;
  let fellBack = false;
  if (!offered && draft.school === 'shia') {
    draft.school = 'sunni';
    checkRadio('school', 'sunni');
    fellBack = true;
  }
  el.sunniOpts.hidden = draft.school === 'shia';
  buildCalcSelects();
  showCity();
  // The defaults shown were asked for the Shia school; ask for the Sunni ones.
  if (fellBack) await refreshPreview();
}

// The saved city carries its names in the chosen language.
function takePreviewNames() {
  const same = previewCity();
  if (!same) return;
  if (typeof same.name === 'string') state.draft.city.name = same.name;
  if (typeof same.region === 'string') state.draft.city.region = same.region;
}

function buildCalcSelects() {
  const { S, draft } = state;
  const calc = state.preview ? state.preview.calc ?? {} : null;
  let methodName = '…';
  if (calc) methodName = hasOwn(S.methods, calc.defaultMethod) ? S.methods[calc.defaultMethod] : text(calc.methodLabel);
  el.method.replaceChildren(
    option('', fill(S.site.methodDefault, { method: methodName })),
    ...Object.entries(S.methods).map(([id, label]) => option(id, label)),
  );
  el.method.value = draft.method ?? '';

  let asrName = '…';
  if (calc) asrName = calc.defaultAsr === 'hanafi' ? S.site.asrHanafiShort : S.site.asrStandardShort;
  el.asr.replaceChildren(
    option('', fill(S.site.asrDefault, { asr: asrName })),
    option('standard', S.site.asrStandardFull),
    option('hanafi', S.site.asrHanafiFull),
  );
  el.asr.value = draft.asr ?? '';
}

// Sound test: the chime, or the call of the chosen school (never Fajr's).

function testLabel() {
  return state.testPlaying ? `■ ${state.S.app.stop}` : state.S.app.test;
}

function stopTest() {
  el.adhan.pause();
  el.adhan.removeAttribute('src');
  el.adhan.load();
  state.testPlaying = false;
  el.test.textContent = testLabel();
}

function testSound() {
  if (el.adhan.hasAttribute('src')) {
    stopTest();
    return;
  }
  const { sound, school } = state.draft;
  if (sound === 'chime') {
    el.chime.currentTime = 0;
    el.chime.play().catch(ignore);
  } else if (sound === 'adhan') {
    el.adhan.src = school === 'shia' ? CALLS.shia : CALLS.sunni;
    el.adhan.play().then(() => {
      if (!el.adhan.hasAttribute('src')) return;
      state.testPlaying = true;
      el.test.textContent = testLabel();
    }, () => { if (el.adhan.hasAttribute('src')) stopTest(); });
  }
}

// Save and Cancel

async function save() {
  if (!state.draft.city) return;
  showSaveNote('');
  try {
    await invoke('save_settings', { settings: state.draft });
  } catch (error) {
    // The window stays open with the draft as it is. The native side has
    // applied the change but could not write it; the user learns why, and
    // that it won't outlast a restart. In English, as the start's failure
    // is: the reason is the system's own text.
    const reason = error && error.message ? error.message : String(error);
    showSaveNote(`Not saved to disk: ${reason}. The change lasts only until Peloryn restarts.`);
    return;
  }
  currentWindow().close().catch(ignore);
}

// The note is a line of its own in the footer bar, which grows by it and a
// row gap; the page's end keeps the last controls clear of it.
function showSaveNote(message) {
  el.saveFailed.textContent = message;
  el.saveFailed.hidden = !message;
  const gap = parseFloat(getComputedStyle(el.saveFailed.parentElement).rowGap) || 0;
  const room = message ? el.saveFailed.offsetHeight + gap : 0;
  el.main.style.setProperty('--note-room', `${room}px`);
}

function focusSection(section) {
  if (section !== 'city') return;
  $('sec-city').scrollIntoView({ block: 'start' });
  el.q.focus({ preventScroll: true });
}

// Controls

function onRadios(name, handler) {
  for (const radio of document.getElementsByName(name)) {
    radio.addEventListener('change', () => { if (radio.checked) handler(radio.value); });
  }
}

function onTick(id, field) {
  $(id).addEventListener('change', (event) => {
    touch(field);
    state.draft[field] = event.target.checked;
  });
}

function wireControls() {
  const { draft } = state;
  el.lang.addEventListener('change', () => {
    touch('lang');
    setLanguage(el.lang.value);
    refreshPreview();
  });
  el.q.addEventListener('input', search);
  el.q.addEventListener('keydown', searchKey);
  el.detect.addEventListener('click', () => { detect(); });
  onRadios('school', (value) => {
    touch('school');
    draft.school = value;
    el.sunniOpts.hidden = value === 'shia';
    refreshPreview();
  });
  el.method.addEventListener('change', () => {
    touch('method');
    draft.method = el.method.value || null;
  });
  el.asr.addEventListener('change', () => {
    touch('asr');
    draft.asr = el.asr.value || null;
  });
  el.notify.addEventListener('change', () => {
    touch('notify');
    draft.notify = el.notify.value === 'off' ? null : Number(el.notify.value);
  });
  el.sound.addEventListener('change', () => {
    touch('sound');
    draft.sound = el.sound.value;
    stopTest();
  });
  el.test.addEventListener('click', testSound);
  el.adhan.addEventListener('ended', stopTest);
  onTick('jumuah', 'jumuah');
  onTick('quiet', 'quiet');
  onTick('showclock', 'clock');
  onTick('autostart', 'autostart');
  onTick('autoupdate', 'autoUpdate');
  onRadios('size', (value) => { touch('size'); draft.size = value; });
  onRadios('theme', (value) => { touch('theme'); draft.theme = value; });
  onRadios('clock', (value) => { touch('hour12'); draft.hour12 = value === '12'; });
  el.save.addEventListener('click', () => { save(); });
  el.cancel.addEventListener('click', () => { currentWindow().close().catch(ignore); });
}

start().catch(startFailed);
