// The pages' one road to the native side, and what both pages need to show
// prayer times: string tables, dates and times in the city's zone, and the
// month documents around today. The instants arrive as Unix seconds and are
// only formatted here, always in the city's zone, never in the machine's.

// Taken once: the shell defines it, frozen, before any page script runs.
const shell = globalThis.__PELORYN__;

const NO_BRIDGE = 'the page bridge is not available';

function noBridge() {
  return Promise.reject(new Error(NO_BRIDGE));
}

export const FIVE = Object.freeze(['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']);
export const SIX = Object.freeze(['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha']);

// The calls to prayer by name: the widget plays the one a reminder names,
// the settings page's sound test the chosen school's.
export const CALLS = Object.freeze({
  sunni: 'sounds/adhan-sunni.ogg',
  fajr: 'sounds/adhan-fajr.ogg',
  shia: 'sounds/adhan-shia.ogg',
});

// Resolves with the command's JSON answer, rejects with its error text.
export function invoke(command, args) {
  if (!shell) return noBridge();
  return shell.invoke(command, args);
}

// Settles once the subscription holds; the handler gets {event, payload}.
export function listen(event, handler) {
  if (!shell) return noBridge();
  return shell.listen(event, handler);
}

const missingWindow = Object.freeze({
  label: '',
  startDragging: noBridge,
  close: noBridge,
});

export function currentWindow() {
  return shell ? shell.window : missingWindow;
}

async function fetchTable(url) {
  const response = await fetch(url);
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.json();
}

// English stands in only for a table that cannot be fetched; a table that
// arrives but does not parse fails, so a broken asset is not hidden.
export async function loadStrings(lang) {
  let response = null;
  try {
    response = await fetch(`i18n/${lang}.json`);
  } catch {
    response = null;
  }
  if (response && response.ok) return response.json();
  return fetchTable('i18n/en.json');
}

const PLACEHOLDER = /\{(\w+)\}/g;

export function fill(text, values) {
  const source = text === undefined || text === null ? '' : String(text);
  const named = values ?? {};
  return source.replace(PLACEHOLDER, (whole, name) =>
    Object.prototype.hasOwnProperty.call(named, name) ? String(named[name]) : whole);
}

export function applyLanguage(S) {
  const root = document.documentElement;
  root.lang = S.lang;
  root.dir = S.dir;
}

// A zone name that this engine's formatters take: any other, the empty
// one included, would make every date and time of the page fail.
export function knownZone(tz) {
  if (typeof tz !== 'string' || tz === '') return false;
  try {
    return Boolean(new Intl.DateTimeFormat('en', { timeZone: tz }).resolvedOptions().timeZone);
  } catch {
    return false;
  }
}

// Unix seconds that a Date can hold (±8.64e15 ms): a formatter throws on
// anything else.
const LATEST_INSTANT_S = 8.64e12;
export const isInstant = (seconds) => Number.isFinite(seconds) && Math.abs(seconds) <= LATEST_INSTANT_S;

export function ymdIn(ms, tz) {
  const parts = new Intl.DateTimeFormat('en-CA', {
    timeZone: tz, year: 'numeric', month: '2-digit', day: '2-digit',
  }).formatToParts(new Date(ms));
  const part = (type) => parts.find((p) => p.type === type).value;
  return `${part('year')}-${part('month')}-${part('day')}`;
}

// Noon keeps the date right whatever the number of days.
export function addDaysISO(iso, days) {
  const at = new Date(`${iso}T12:00:00Z`);
  at.setUTCDate(at.getUTCDate() + days);
  return at.toISOString().slice(0, 10);
}

export function clockFormatter(S, tz, hour12) {
  const twelve = hour12 === true || hour12 === false ? hour12 : S.hour12 === true;
  const formatter = new Intl.DateTimeFormat(S.locale, {
    timeZone: tz,
    hour: twelve ? 'numeric' : '2-digit',
    minute: '2-digit',
    hour12: twelve,
  });
  return (seconds) => formatter.format(new Date(seconds * 1000));
}

const two = (n) => String(n).padStart(2, '0');

export function countdown(ms) {
  const s = Math.max(0, Math.round(ms / 1000));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const x = s % 60;
  return h > 0 ? `${h}:${two(m)}:${two(x)}` : `${m}:${two(x)}`;
}

// Yesterday, today and tomorrow in the city's zone: one month on most days,
// two at a month's first and last day. Months are asked one after another
// so the native side never fetches two of them at once for one page.
const isObject = (value) => value !== null && typeof value === 'object';

// A day record as the pages read it: its date and the six instants, and
// its occasions (when it has any) as a list.
function isDay(day) {
  if (!isObject(day) || typeof day.date !== 'string' || !isObject(day.times)) return false;
  if (day.events != null && !Array.isArray(day.events)) return false;
  return SIX.every((key) => isInstant(day.times[key]));
}

export async function loadDays(tz, now = Date.now()) {
  const today = ymdIn(now, tz);
  const months = [...new Set(
    [addDaysISO(today, -1), today, addDaysISO(today, 1)].map((d) => d.slice(0, 7)))];
  const docs = [];
  for (const month of months) {
    try {
      const doc = await invoke('get_times', { month });
      if (doc && typeof doc === 'object') docs.push(doc);
    } catch {
      // A month the native side cannot give is left out.
    }
  }
  if (docs.length === 0) return null;
  const days = {};
  for (const doc of docs) {
    if (!Array.isArray(doc.days)) continue;
    // A day the page can't read is passed over; the others still show.
    for (const day of doc.days) if (isDay(day)) days[day.date] = day;
  }
  const head = docs.find((doc) => doc.month === today.slice(0, 7)) ?? docs[0];
  return { head, days, today };
}

// The paragraph both pages put first when they cannot start.
export function showStartFailure(error) {
  const message = error && error.message ? error.message : String(error);
  const note = document.createElement('p');
  Object.assign(note.style, {
    margin: '12px',
    padding: '10px',
    borderRadius: '6px',
    background: '#8A1C1C',
    color: '#FFFFFF',
    font: '14px system-ui, sans-serif',
  });
  note.textContent = `Peloryn could not start: ${message}`;
  document.body.prepend(note);
}
