// Start time and memory of the program's whole process tree (UI, web and
// network processes) against a bare WebKitGTK window showing the same page
// doing the same work: the bare window's bridge answers the program's own
// settings and app info, and the month documents of the local service.
// Run by scripts/measure.sh inside Xvfb and a session bus.
//   node test/e2e/measure.mjs <build folder> [runs]

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { Session, childNamed, freePort, processTree, root, run, sleep, until } from './session.mjs';
import { WebDriver } from './webdriver.mjs';

const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const runs = Number(process.argv[3] ?? 3);
const SETTLE_MS = 3000;  // lets the pages' first timers and fetches finish before memory is read
const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };

const TICKS = Number(run('getconf', ['CLK_TCK']).out.trim()) || 100;
const BOOT_S = Number(readFileSync('/proc/stat', 'utf8').match(/^btime (\d+)/m)[1]);

function statOf(pid) {
  const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return { ppid: Number(fields[1]), start: Number(fields[19]) };
}

function startedAtMs(pid) { return (BOOT_S + statOf(pid).start / TICKS) * 1000; }

// The tree's totals, and the PSS of each process by its command name.
function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  const each = {};
  for (const pid of pids) {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    const own = Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
    rss += Number(rollup.match(/^Rss:\s+(\d+)/m)[1]);
    pss += own;
    const command = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
    each[command] = (each[command] ?? 0) + own / 1024;
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024, each };
}

async function measureOnce(name, binary, args, prepare, capture) {
  const session = new Session({ cacheHome });
  try {
    prepare?.(session);
    const driverPort = await freePort();
    const webdriver = session.start('WebKitWebDriver', [`--port=${driverPort}`], { ...session.env, PELORYN_AUTOMATION: '1' });
    const driver = new WebDriver(`http://127.0.0.1:${driverPort}`);
    await until('WebKitWebDriver', async () => (await fetch(`${driver.base}/status`)).ok);
    const started = await driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
    });
    driver.session = started.sessionId;
    try {
      const pid = childNamed(webdriver.pid, path.basename(binary));
      if (!pid) throw new Error(`${name} did not start under the driver`);
      session.adopt(pid);
      const startMs = startedAtMs(pid);
      const loadedMs = await until(`${name}: the page's load`, async () => {
        for (const handle of await driver.windows()) {
          await driver.switchTo(handle);
          const at = await driver.run(`const n = performance.getEntriesByType('navigation')[0];
            return location.pathname === '/index.html' && n && n.loadEventEnd > 0 ? performance.timeOrigin + n.loadEventEnd : 0;`);
          if (at) return at;
        }
        return 0;
      }, { timeout: 30000, every: 50 });
      await sleep(SETTLE_MS);
      const pids = processTree(pid);
      for (const helper of pids.slice(1)) session.adopt(helper);
      const memory = memoryOf(pids);
      // Both windows must be doing the same work: the day's times shown, the chime loaded.
      const shows = await driver.run(`const text = (id) => document.getElementById(id)?.textContent ?? '';
        return [document.getElementById('card').dataset.state, text('next-name'), text('next-time'),
          document.getElementById('chime').src.split(':')[0]].join(' ');`);
      if (!/^ready \S+ \S+ blob$/.test(shows)) throw new Error(`${name} is not showing the day's times: ${shows}`);
      await capture?.(driver);
      return { name, loadMs: loadedMs - startMs, processes: pids.length, ...memory };
    } finally {
      await driver.close();
    }
  } finally {
    await session.stop();
  }
}

// The months of yesterday, today and tomorrow in the city's zone: those the widget page asks for.
function monthsAround(tz) {
  const month = (ms) => new Intl.DateTimeFormat('en-CA', { timeZone: tz, year: 'numeric', month: '2-digit' })
    .format(new Date(ms)).slice(0, 7);
  const now = Date.now();
  return [...new Set([now - 86400000, now, now + 86400000].map(month))];
}

// The month document the program asks the local service for.
async function monthDocument(settings, month) {
  const query = new URLSearchParams({ city: settings.city.slug, month, school: settings.school, lang: settings.lang });
  if (settings.school === 'sunni') {
    if (settings.method) query.set('method', settings.method);
    if (settings.asr) query.set('asr', settings.asr);
  }
  const response = await fetch(`http://127.0.0.1:${servicePort}/api/times?${query}`);
  if (!response.ok) throw new Error(`the local service answered ${response.status} for ${month}`);
  return response.json();
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(name, binary, args, prepare, capture) {
  await measureOnce(name, binary, args, prepare, capture);  // warms the caches; not counted
  const samples = [];
  for (let i = 0; i < runs; i += 1) samples.push(await measureOnce(name, binary, args, prepare));
  return {
    name,
    processes: samples[0].processes,
    each: Object.fromEntries(Object.keys(samples[0].each).map((command) =>
      [command, median(samples.map((s) => s.each[command] ?? 0))])),
    loadMs: median(samples.map((s) => s.loadMs)),
    rssMiB: median(samples.map((s) => s.rssMiB)),
    pssMiB: median(samples.map((s) => s.pssMiB)),
  };
}

const services = new Session();
const cacheHome = path.join(services.work, 'cache');
try {
  await services.startService(servicePort);
  // A saved city, so that the widget shows the day's times as it does every day.
  const seeded = (session) => {
    mkdirSync(session.configDir, { recursive: true });
    writeFileSync(path.join(session.configDir, 'settings.json'), JSON.stringify({ city: LONDON }));
  };
  // The program's own answers to the widget page's start calls, kept for the bare window.
  const answers = path.join(services.work, 'answers');
  mkdirSync(answers, { recursive: true });
  let settings = null;
  const capture = async (driver) => {
    for (const command of ['get_settings', 'app_info']) {
      const value = await driver.run(`return await globalThis.__PELORYN__.invoke(${JSON.stringify(command)});`);
      writeFileSync(path.join(answers, `${command}.json`), JSON.stringify(value));
      if (command === 'get_settings') settings = value;
    }
  };
  const program = await measure('peloryn', path.join(buildDir, 'desktop/peloryn'), [], seeded, capture);
  for (const month of monthsAround(settings.city.tz)) {
    writeFileSync(path.join(answers, `times-${month}.json`), JSON.stringify(await monthDocument(settings, month)));
  }
  const bare = await measure('bare web view', path.join(buildDir, 'shell/bare_webview'), [path.join(root, 'src'), answers]);

  const row = (r) => `${r.name.padEnd(14)} ${String(r.processes).padStart(9)} ${r.loadMs.toFixed(0).padStart(10)} ${r.rssMiB.toFixed(1).padStart(9)} ${r.pssMiB.toFixed(1).padStart(9)}`;
  console.log(`medians of ${runs} runs; memory read ${SETTLE_MS} ms after the widget page's load`);
  console.log(`${'window'.padEnd(14)} ${'processes'.padStart(9)} ${'load (ms)'.padStart(10)} ${'RSS (MiB)'.padStart(9)} ${'PSS (MiB)'.padStart(9)}`);
  console.log(row(program));
  console.log(row(bare));
  const ratio = (key) => (program[key] / bare[key]).toFixed(2);
  console.log(`${'ratio'.padEnd(14)} ${''.padStart(9)} ${ratio('loadMs').padStart(10)} ${ratio('rssMiB').padStart(9)} ${ratio('pssMiB').padStart(9)}`);
  console.log('goal: every ratio at most 1.10');
  const parts = (r) => Object.entries(r.each).map(([command, mib]) => `${command} ${mib.toFixed(1)}`).join(', ');
  console.log(`PSS (MiB) by process: ${program.name}: ${parts(program)}; ${bare.name}: ${parts(bare)}`);
} finally {
  await services.stop();
}
