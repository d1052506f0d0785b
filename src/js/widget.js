// The desktop widget: the next prayer with its countdown and progress, the
// Hijri line, the day's times when expanded, the classic clock, and the
// reminder sounds. The native side fits the window to the measured stack.

import {
  FIVE, SIX, CALLS, invoke, listen, currentWindow, loadStrings, fill, applyLanguage,
  ymdIn, addDaysISO, clockFormatter, countdown, loadDays, showStartFailure, knownZone, isInstant,
} from './core.js';
import { buildDial, updateDial } from './clock.js';

const $ = (id) => document.getElementById(id);
const root = document.documentElement;
// The palette in use: the chosen theme, or the system's preference under
// "auto". widget.css holds the dark palette once, under data-scheme="dark".
const systemDark = matchMedia('(prefers-color-scheme: dark)');
const stack = $('stack');
const card = $('card');
const dial = $('dial');
const chime = $('chime');
const adhan = $('adhan');
const stopButton = $('stop');
const updateButton = $('update');
const bar = $('progress');

const DRAG_THRESHOLD = 4;
const OFFLINE_AFTER_S = 2 * 86400;

const page = {
  settings: null,
  info: { vibrancy: true },
  S: null,
  data: null,
  fmt: null,
  // The zone of every time shown; none without a city to show.
  zone: null,
  expanded: false,
  press: null,
  clockShown: false,
};

// The countdown's bold part, made once when the first tick runs.
let countText = null;

const ignore = () => {};
const state = () => card.dataset.state;
const isObject = (value) => value !== null && typeof value === 'object';
const textOf = (value) => (typeof value === 'string' ? value : '');
// A saved city whose zone this engine does not know can show no time: it
// counts as no city, so that the settings ask for one again.
const hasCity = () => knownZone(page.settings?.city?.tz);

function setText(node, text) {
  if (node.textContent !== text) node.textContent = text;
}

function send(command, args) {
  invoke(command, args).catch(ignore);
}

// Start

function showScheme() {
  const { theme } = root.dataset;
  const dark = theme === 'dark' || (theme === 'auto' && systemDark.matches);
  root.dataset.scheme = dark ? 'dark' : 'light';
}

async function start() {
  const [settings, info] = await Promise.all([
    invoke('get_settings'),
    invoke('app_info').catch(() => null),
  ]);
  page.settings = settings;
  if (info && typeof info === 'object') page.info = info;

  const S = await loadStrings(settings.lang);
  page.S = S;
  applyLanguage(S);

  const floating = settings.clock !== false;
  root.classList.toggle('medium', settings.size === 'medium');
  root.classList.toggle('floating', floating);
  root.classList.toggle('solid', !floating && page.info.vibrancy === false);
  root.dataset.theme = settings.theme || 'auto';
  showScheme();
  systemDark.addEventListener('change', showScheme);

  page.expanded = settings.expanded === true;

  $('next-label').textContent = S.app.next;
  $('open-site').textContent = S.app.viewOn;
  const gear = $('open-settings');
  gear.setAttribute('aria-label', S.app.settings);
  gear.title = S.app.settings;
  stopButton.textContent = `■ ${S.app.stop}`;

  page.clockShown = floating;
  $('clock').hidden = !floating;
  if (floating) buildDial(dial, S);

  await Promise.all([
    listen('settings-changed', () => window.location.reload()),
    listen('times-updated', () => { reload().catch(ignore); }),
    listen('toggle-expand', () => { if (state() === 'ready') setExpanded(!page.expanded, true); }),
    listen('play-sound', (event) => playSound(event?.payload)),
    listen('update-available', showUpdate),
  ]);
  setInterval(() => { if (state() !== 'loading') tick(); }, 1000);

  await reload();
}

function startFailed(error) {
  showStartFailure(error);
  card.dataset.state = 'ready';
}

// Reload: the days around today, then everything drawn from them. A reload
// asked for while one runs is run once more after it, so the last answer
// always wins and the tick does not pile up reloads at midnight.

let reloading = null;
let reloadAgain = false;

function reload() {
  if (reloading) {
    reloadAgain = true;
    return reloading;
  }
  reloading = (async () => {
    try {
      do {
        reloadAgain = false;
        await loadAndShow();
      } while (reloadAgain);
    } finally {
      reloading = null;
    }
  })();
  return reloading;
}

// What the head document lacks, the saved city gives: its name, and its
// zone when the document's is one the engine does not know.
async function loadAndShow() {
  const { settings, S } = page;
  if (!hasCity()) {
    page.data = null;
    page.zone = null;
    showEmpty(S.app.chooseCity);
    return;
  }
  const data = await loadDays(settings.city.tz);
  if (!data) {
    page.data = null;
    page.zone = settings.city.tz;
    showEmpty(S.app.noData);
    tick();
    return;
  }
  page.data = data;
  const { head } = data;
  const place = isObject(head.city) ? head.city : {};
  page.zone = knownZone(place.tz) ? place.tz : settings.city.tz;
  page.fmt = clockFormatter(S, page.zone, settings.hour12);

  card.dataset.state = 'ready';
  $('empty').hidden = true;
  $('compact').hidden = false;

  const city = $('city');
  const name = textOf(place.name) || textOf(settings.city.name);
  city.textContent = name;
  city.title = `${name}, ${textOf(place.countryName)}`;

  const age = Date.now() / 1000 - head.generated;
  $('calc').textContent = age > OFFLINE_AFTER_S ? S.app.offline : textOf(head.calc?.methodLabel);

  showFull();
  showHijri();
  tick();
  setExpanded(page.expanded, false);
}

function showEmpty(text) {
  card.dataset.state = 'empty';
  $('compact').hidden = true;
  $('full').hidden = true;
  $('empty').hidden = false;
  $('empty-text').textContent = text;
  requestFit();
}

const hijriText = (hijri) => [hijri?.d, hijri?.month, hijri?.y].join(' ');

function showHijri() {
  const { days, today } = page.data;
  const day = days[today];
  if (!day) return;
  $('hdate').textContent = hijriText(day.hijri);

  let event = null;
  let text = '';
  const tomorrow = days[addDaysISO(today, 1)];
  if (isObject(day.events?.[0])) {
    [event] = day.events;
    text = event.name;
  } else if (isObject(tomorrow?.events?.[0])) {
    [event] = tomorrow.events;
    text = fill(page.S.app.tomorrowEvent, { name: event.name });
  }
  const occasion = $('hevent');
  occasion.textContent = text ?? '';
  occasion.title = event?.about ?? '';
  occasion.classList.toggle('major', event?.major === true);
  occasion.hidden = !text;
}

function timeRow(key, day, head) {
  const { S, fmt } = page;
  const item = document.createElement('li');
  item.dataset.key = key;
  if (key === 'sunrise') item.className = 'rise';
  const name = document.createElement('span');
  name.className = 'name';
  name.textContent = S.prayers[key];
  const time = document.createElement('span');
  time.className = 't';
  time.textContent = fmt(day.times[key]);
  item.append(name, time);
  if (key === 'asr' && day.asrAlt && isInstant(day.asrAlt)) {
    const label = head.calc?.asr === 'hanafi' ? S.site.asrStandardShort : S.site.asrHanafiShort;
    // The label is isolated so that a right-to-left label cannot pull the
    // time's digits into its own run.
    const alt = document.createElement('span');
    alt.className = 'alt';
    const labelText = document.createElement('span');
    labelText.textContent = label;
    alt.append(labelText, ` ${fmt(day.asrAlt)}`);
    item.append(alt);
  }
  return item;
}

function showFull() {
  const { data, S } = page;
  const day = data.days[data.today];
  if (!day) return;
  const { head } = data;
  $('greg').textContent = new Intl.DateTimeFormat(S.locale, {
    timeZone: page.zone, weekday: 'long', day: 'numeric', month: 'long',
  }).format(new Date());
  $('hijri').textContent = hijriText(day.hijri);
  $('times').replaceChildren(...SIX.map((key) => timeRow(key, day, head)));

  const given = Number(head.qibla?.bearing ?? 0);
  const bearing = Number.isFinite(given) ? given : 0;
  $('qibla').textContent = fill(S.app.qibla, { deg: new Intl.NumberFormat(S.locale).format(bearing) });
  document.querySelector('.qibla .arrow').style.transform = `rotate(${bearing}deg)`;
  $('calc').title = `${textOf(head.calc?.methodLabel)} · ${textOf(head.calc?.asrLabel)}`;
}

// Tick: once a second only what moves is written.

function schedule(days, today) {
  const entries = [];
  for (const iso of [addDaysISO(today, -1), today, addDaysISO(today, 1)]) {
    const day = days[iso];
    if (!day) continue;
    for (const key of FIVE) entries.push({ key, at: day.times[key] * 1000, iso });
  }
  return entries;
}

function countdownNode() {
  if (!countText) {
    const pattern = String(page.S.app.in ?? '');
    const at = pattern.indexOf('{t}');
    const before = at < 0 ? pattern : pattern.slice(0, at);
    const after = at < 0 ? '' : pattern.slice(at + 3);
    const bold = document.createElement('b');
    countText = document.createTextNode('');
    bold.append(countText);
    $('count').replaceChildren(document.createTextNode(before), bold, document.createTextNode(after));
  }
  return countText;
}

function markCurrent(key) {
  for (const item of $('times').children) {
    const current = item.dataset.key === key;
    if (item.classList.contains('is-current') === current) continue;
    item.classList.toggle('is-current', current);
    if (current) item.setAttribute('aria-current', 'true');
    else item.removeAttribute('aria-current');
  }
}

// The bar moves only when its end moves by a whole device pixel: a smaller
// step would restart its width transition, and with it a run of frames
// that show no change.
const progress = { shown: null, trackPx: 0 };

new ResizeObserver(([entry]) => {
  progress.trackPx = entry.contentRect.width;
}).observe(bar.parentElement);

function moveBar(percent) {
  if (progress.shown !== null) {
    const track = progress.trackPx || bar.parentElement.getBoundingClientRect().width;
    const step = (Math.abs(percent - progress.shown) / 100) * track * window.devicePixelRatio;
    if (step < 1) return;
  }
  const width = `${percent.toFixed(2)}%`;
  progress.shown = percent;
  if (bar.style.width !== width) bar.style.width = width;
}

// The clock keeps the city's time whether or not a prayer is known.
function tick() {
  const { data, S, fmt, zone: tz } = page;
  if (!tz) return;
  const now = Date.now();
  if (!data) {
    if (page.clockShown) updateDial(dial, now, tz, [], null, S.prayers);
    return;
  }
  const today = ymdIn(now, tz);
  if (today !== data.today) {
    if (!reloading) reload().catch(ignore);
    return;
  }
  const entries = schedule(data.days, today);
  const at = entries.findIndex((entry) => entry.at > now);
  const next = at < 0 ? null : entries[at];
  if (page.clockShown) updateDial(dial, now, tz, entries, next?.at ?? null, S.prayers);
  if (!next) return;
  const cur = at > 0 ? entries[at - 1] : null;

  setText($('next-name'), S.prayers[next.key]);
  setText($('next-time'), fmt(next.at / 1000));
  const text = countdownNode();
  const left = countdown(next.at - now);
  if (text.data !== left) text.data = left;

  const share = cur ? (now - cur.at) / (next.at - cur.at) : 0;
  moveBar(Math.min(100, Math.max(0, share * 100)));

  markCurrent(cur && cur.iso === data.today ? cur.key : 'isha');
}

// Expansion and fitting

function setExpanded(on, save) {
  page.expanded = on;
  $('full').hidden = !(on && state() === 'ready');
  if (save) send('set_expanded', { expanded: on });
  requestFit();
}

// Measuring lays out the new content first, which starts any font it needs;
// the size is taken once those fonts are in, or the window would be fitted
// to the fallback font's size.
function requestFit() {
  requestAnimationFrame(async () => {
    stack.getBoundingClientRect();
    await document.fonts.ready;
    const box = stack.getBoundingClientRect();
    send('fit_widget', {
      width: Math.ceil(box.width),
      height: Math.ceil(box.height),
      expanded: page.expanded && state() === 'ready',
    });
  });
}

// Pointer: a press becomes a drag past a few pixels, else a click.

stack.addEventListener('pointerdown', (event) => {
  if (event.button !== 0 || event.target.closest('button')) return;
  page.press = { x: event.screenX, y: event.screenY };
});

stack.addEventListener('pointermove', (event) => {
  if (!page.press) return;
  const dx = event.screenX - page.press.x;
  const dy = event.screenY - page.press.y;
  if (Math.hypot(dx, dy) <= DRAG_THRESHOLD) return;
  page.press = null;
  currentWindow().startDragging().catch(ignore);
});

stack.addEventListener('pointerup', (event) => {
  if (!page.press) return;
  page.press = null;
  if (!card.contains(event.target)) return;
  if (state() === 'empty') {
    send('open_settings', { focus: hasCity() ? '' : 'city' });
  } else if (state() === 'ready' && !event.target.closest('button')) {
    setExpanded(!page.expanded, true);
  }
});

$('open-site').addEventListener('click', () => send('open_city_page'));
$('open-settings').addEventListener('click', () => send('open_settings'));
updateButton.addEventListener('click', () => send('install_update'));
stopButton.addEventListener('click', stopCall);

// The sheen follows the pointer and rests when it leaves.

card.addEventListener('pointermove', (event) => {
  const box = card.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return;
  card.style.setProperty('--mx', `${(((event.clientX - box.left) / box.width) * 100).toFixed(1)}%`);
  card.style.setProperty('--my', `${(((event.clientY - box.top) / box.height) * 100).toFixed(1)}%`);
});

card.addEventListener('pointerleave', () => {
  card.style.removeProperty('--mx');
  card.style.removeProperty('--my');
});

// Sounds

function playSound(payload) {
  const kind = typeof payload === 'string' ? payload : 'chime';
  // Own keys only: names that every object inherits are no call to prayer.
  const file = Object.hasOwn(CALLS, kind) ? CALLS[kind] : undefined;
  if (!file) {
    chime.currentTime = 0;
    chime.play().catch(ignore);
    return;
  }
  adhan.src = file;
  adhan.currentTime = 0;
  adhan.play().then(() => {
    stopButton.hidden = false;
    requestFit();
  }, ignore);
}

function stopCall() {
  adhan.pause();
  adhan.removeAttribute('src');
  adhan.load();
  stopButton.hidden = true;
  requestFit();
}

adhan.addEventListener('ended', stopCall);

function showUpdate() {
  updateButton.hidden = false;
  updateButton.disabled = false;
  updateButton.textContent = page.S.app.update;
  requestFit();
}

start().catch(startFailed);
