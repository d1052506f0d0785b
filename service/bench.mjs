#!/usr/bin/env node
// Times the two heavy answers of a running service (main.mjs in its own
// process) over loopback HTTP, a month of times and a city index, each
// against the floor of the same server measured right beside it: the update
// manifest, a few bytes that cost the HTTP round trip and nothing else. Each
// heavy request is divided by the floor of its own pair, so that both sides
// of a ratio met the same machine, however busy. Exits non-zero when even
// the lower end of the median ratio's 99% confidence interval is above the
// limit: only a ratio beyond the noise of this run fails.
import { spawn } from 'node:child_process';

// How many trivial answers a heavy one may cost: several times what they
// cost now (a month about 2, an index about 15, idle or busy).
const LIMIT = { month: 10, index: 60 };
const FLOOR_PATH = '/desktop/update/latest.json';
// Trivial answers per pair, averaged: one alone is the noisiest figure here.
const FLOOR_CALLS = 4;
const LANGS = ['en', 'fr', 'de', 'nl', 'tr', 'ar', 'ur', 'sv', 'da'];
const CITIES = ['pakistan/karachi', 'united-kingdom/london', 'norway/tromso', 'australia/sydney',
  'united-states-of-america/new-york', 'saudi-arabia/makkah'];

const service = spawn(process.execPath, [new URL('main.mjs', import.meta.url).pathname, '--port', '0'],
  { stdio: ['ignore', 'pipe', 'inherit'] });
let base = null;
let said = '';
service.stdout.setEncoding('utf8');
for await (const chunk of service.stdout) {
  said += chunk;
  base = /listening on (http:\S+)/.exec(said)?.[1] ?? null;
  if (base !== null) break;
}
if (base === null) {
  console.error(`the service did not start: ${said}`);
  process.exit(1);
}

async function timed(path) {
  const start = performance.now();
  const res = await fetch(base + path);
  // Bytes, as the program's HTTP client reads them.
  const body = Buffer.from(await res.arrayBuffer());
  const ms = performance.now() - start;
  if (res.status !== 200) throw new Error(`${path}: ${res.status} ${body.toString('utf8')}`);
  return { ms, bytes: body.length };
}

async function floor() {
  let ms = 0;
  for (let i = 0; i < FLOOR_CALLS; i += 1) ms += (await timed(FLOOR_PATH)).ms;
  return ms / FLOOR_CALLS;
}

// The value at `rank` of the sorted values.
const at = (values, rank) => values.slice().sort((a, b) => a - b)[rank];

async function measure(paths) {
  for (const path of paths.slice(0, 5)) {
    await timed(path); // warm-up
    await floor();
  }
  const heavy = [];
  const floors = [];
  const ratios = [];
  let bytes = 0;
  for (const path of paths) {
    // The one that goes first alternates.
    let run;
    let under;
    if (ratios.length % 2 === 0) {
      run = await timed(path);
      under = await floor();
    } else {
      under = await floor();
      run = await timed(path);
    }
    bytes ||= run.bytes;
    heavy.push(run.ms);
    floors.push(under);
    ratios.push(run.ms / under);
  }
  // The lower end of the median's 99% confidence interval lies this many
  // ranks below the median.
  const n = ratios.length;
  const spread = Math.ceil((2.576 * Math.sqrt(n)) / 2);
  const middle = Math.floor(n / 2);
  return {
    n,
    median: at(heavy, middle),
    floor: at(floors, middle),
    ratio: at(ratios, middle),
    low: at(ratios, Math.max(0, middle - spread)),
    bytes,
  };
}

const monthPaths = [];
for (const city of CITIES) {
  for (let m = 1; m <= 12; m += 1) {
    const school = m % 3 === 0 ? 'shia' : 'sunni';
    monthPaths.push(`/api/times?city=${city}&month=2025-${String(m).padStart(2, '0')}&school=${school}&lang=${LANGS[m % 9]}`);
  }
}
const indexPaths = Array.from({ length: 8 }, () => LANGS).flat().map((lang) => `/data/search-${lang}.json`);

let results;
try {
  results = { month: await measure(monthPaths), index: await measure(indexPaths) };
} finally {
  service.kill('SIGTERM');
}

let over = false;
for (const [name, r] of Object.entries(results)) {
  const fmt = (x) => x.toFixed(1).padStart(6);
  console.log(`${name.padEnd(5)} n=${r.n} median ${fmt(r.median)} ms  floor ${r.floor.toFixed(2)} ms` +
    `  ratio ${fmt(r.ratio)} (lower end ${r.low.toFixed(1)}, limit ${LIMIT[name]})` +
    `  (${(r.bytes / 1024).toFixed(0)} KiB)`);
  if (r.low > LIMIT[name]) over = true;
}
process.exit(over ? 1 : 0);
