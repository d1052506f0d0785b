// Start time and memory of the program's whole process tree (UI, web and
// network processes) against a bare WebKitGTK window showing the same page.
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

function memoryOf(pids) {
  let rss = 0;
  let pss = 0;
  for (const pid of pids) {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    rss += Number(rollup.match(/^Rss:\s+(\d+)/m)[1]);
    pss += Number(rollup.match(/^Pss:\s+(\d+)/m)[1]);
  }
  return { rssMiB: rss / 1024, pssMiB: pss / 1024 };
}

async function measureOnce(name, binary, args, prepare) {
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
      return { name, loadMs: loadedMs - startMs, processes: pids.length, ...memoryOf(pids) };
    } finally {
      await driver.close();
    }
  } finally {
    await session.stop();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function measure(name, binary, args, prepare) {
  await measureOnce(name, binary, args, prepare);  // warms the caches; not counted
  const samples = [];
  for (let i = 0; i < runs; i += 1) samples.push(await measureOnce(name, binary, args, prepare));
  return {
    name,
    processes: samples[0].processes,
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
  const program = await measure('peloryn', path.join(buildDir, 'desktop/peloryn'), [], seeded);
  const bare = await measure('bare web view', path.join(buildDir, 'shell/bare_webview'), [path.join(root, 'src')]);

  const row = (r) => `${r.name.padEnd(14)} ${String(r.processes).padStart(9)} ${r.loadMs.toFixed(0).padStart(10)} ${r.rssMiB.toFixed(1).padStart(9)} ${r.pssMiB.toFixed(1).padStart(9)}`;
  console.log(`medians of ${runs} runs; memory read ${SETTLE_MS} ms after the widget page's load`);
  console.log(`${'window'.padEnd(14)} ${'processes'.padStart(9)} ${'load (ms)'.padStart(10)} ${'RSS (MiB)'.padStart(9)} ${'PSS (MiB)'.padStart(9)}`);
  console.log(row(program));
  console.log(row(bare));
  const ratio = (key) => (program[key] / bare[key]).toFixed(2);
  console.log(`${'ratio'.padEnd(14)} ${''.padStart(9)} ${ratio('loadMs').padStart(10)} ${ratio('rssMiB').padStart(9)} ${ratio('pssMiB').padStart(9)}`);
  console.log('goal: every ratio at most 1.10');
} finally {
  await services.stop();
}
