#!/usr/bin/env node
// Times the two heavy answers of a running service (main.mjs in its own
// process) over loopback HTTP: a month of times and a city index. Exits
// non-zero when a median passes its budget.
import { spawn } from 'node:child_process';

const BUDGET_MS = { month: 50, index: 100 };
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

async function measure(paths) {
  for (const path of paths.slice(0, 5)) await timed(path); // warm-up
  const runs = [];
  for (const path of paths) runs.push(await timed(path));
  const ms = runs.map((r) => r.ms).sort((a, b) => a - b);
  const at = (q) => ms[Math.min(ms.length - 1, Math.floor(q * ms.length))];
  return { n: ms.length, median: at(0.5), p95: at(0.95), max: ms[ms.length - 1], bytes: runs[0].bytes };
}

const monthPaths = [];
for (const city of CITIES) {
  for (let m = 1; m <= 12; m += 1) {
    const school = m % 3 === 0 ? 'shia' : 'sunni';
    monthPaths.push(`/api/times?city=${city}&month=2025-${String(m).padStart(2, '0')}&school=${school}&lang=${LANGS[m % 9]}`);
  }
}
const indexPaths = [...LANGS, ...LANGS].map((lang) => `/data/search-${lang}.json`);

let results;
try {
  results = { month: await measure(monthPaths), index: await measure(indexPaths) };
} finally {
  service.kill('SIGTERM');
}

let over = false;
for (const [name, r] of Object.entries(results)) {
  const fmt = (x) => x.toFixed(1).padStart(6);
  console.log(`${name.padEnd(5)} n=${r.n} median ${fmt(r.median)} ms  p95 ${fmt(r.p95)} ms  max ${fmt(r.max)} ms` +
    `  (${(r.bytes / 1024).toFixed(0)} KiB, budget ${BUDGET_MS[name]} ms)`);
  if (r.median > BUDGET_MS[name]) over = true;
}
process.exit(over ? 1 : 0);
