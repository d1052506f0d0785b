// The cost of the widget at rest: CPU time and wake-ups of the program's
// whole process tree (UI, web and network processes) plus its X server,
// against a bare WebKitGTK window of the same size and visual showing a
// static page, and the same bare window with one text of that page changed
// each second (what anything that shows seconds costs at the least), in
// interleaved rounds, each window on an X server of its own.
// Run by scripts/measure-rest.sh inside a session bus.
//   node test/e2e/measure-rest.mjs <build folder> [rounds] [rest seconds] [settle seconds]

import { spawn } from 'node:child_process';
import {
  copyFileSync, mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync,
} from 'node:fs';
import path from 'node:path';

import { Session, processTree, root, run, sleep, until } from './session.mjs';

const buildDir = path.resolve(process.argv[2] ?? path.join(root, 'build'));
const rounds = Number(process.argv[3] ?? 3);
const REST_S = Number(process.argv[4] ?? 60);
const SETTLE_S = Number(process.argv[5] ?? 20);
const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };
const TICKS = Number(run('getconf', ['CLK_TCK']).out.trim()) || 100;

// CPU seconds of a process (all its threads, also ended ones) and the
// voluntary context switches of its live threads: each is a wake-up.
function sample(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const cpu = (Number(fields[11]) + Number(fields[12])) / TICKS;
    const wakeups = new Map();
    for (const tid of readdirSync(`/proc/${pid}/task`)) {
      try {
        const status = readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
        wakeups.set(tid, Number(status.match(/^voluntary_ctxt_switches:\s+(\d+)/m)[1]));
      } catch { /* the thread ended */ }
    }
    return { cpu, wakeups };
  } catch {
    return null;
  }
}

const snapshot = (pids) => new Map(pids.map((pid) => [pid, sample(pid)]).filter(([, s]) => s));

// What the processes used between two snapshots; a process or thread that
// started meanwhile counts from nothing.
function used(before, after) {
  let cpu = 0;
  let wakeups = 0;
  for (const [pid, end] of after) {
    const start = before.get(pid);
    cpu += end.cpu - (start?.cpu ?? 0);
    for (const [tid, count] of end.wakeups) wakeups += count - (start?.wakeups.get(tid) ?? 0);
  }
  return { cpu, wakeups };
}

// An X server of its own for one window; its display number comes back on a pipe.
async function startX(session) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  session.adopt(server.pid);
  let told = '';
  server.stdio[3].on('data', (chunk) => { told += chunk; });
  await until('the X server', () => /\n/.test(told), { timeout: 20000, every: 50 });
  return { pid: server.pid, display: `:${told.trim()}` };
}

// The largest mapped top-level window of the given title, with its size.
function mappedWindow(env, title) {
  const tree = run('xwininfo', ['-root', '-tree'], { env }).out;
  let found = null;
  for (const line of tree.split('\n').filter((l) => l.includes(`"${title}":`))) {
    const info = run('xwininfo', ['-id', line.trim().split(/\s+/)[0]], { env }).out;
    if (!/Map State: IsViewable/.test(info)) continue;
    const width = Number(info.match(/Width: (\d+)/)[1]);
    const height = Number(info.match(/Height: (\d+)/)[1]);
    if (!found || width * height > found.width * found.height) found = { width, height };
  }
  return found;
}

function filesUnder(folder) {
  const found = [];
  for (const entry of readdirSync(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) found.push(entry.name);
  }
  return found;
}

async function measureOnce(name, binary, args, title, prepare, check) {
  const session = new Session({ cacheHome });
  try {
    prepare?.(session);
    const x = await startX(session);
    session.env.DISPLAY = x.display;
    const child = session.start(binary, args);
    session.adopt(child.pid);
    const window = await until(`${name}: its window`, () => {
      if (child.exitCode !== null) throw new Error(`${name} ended: ${child.out}`);
      return mappedWindow(session.env, title);
    }, { timeout: 60000, every: 200 });
    await sleep(SETTLE_S * 1000);
    const tree = () => processTree(child.pid);
    const before = { tree: snapshot(tree()), x: snapshot([x.pid]) };
    await sleep(REST_S * 1000);
    const after = { tree: snapshot(tree()), x: snapshot([x.pid]) };
    check?.(session);
    const own = used(before.tree, after.tree);
    const server = used(before.x, after.x);
    const settled = mappedWindow(session.env, title) ?? window;
    return {
      name,
      size: `${settled.width}x${settled.height}`,
      processes: after.tree.size,
      treePct: (own.cpu / REST_S) * 100,
      xPct: (server.cpu / REST_S) * 100,
      totalPct: ((own.cpu + server.cpu) / REST_S) * 100,
      treeWakeups: own.wakeups / REST_S,
      xWakeups: server.wakeups / REST_S,
    };
  } finally {
    await session.stop();
  }
}

// The bare window's front-end folder: the program's own, plus the static page.
function staticFrontEnd(folder) {
  mkdirSync(folder, { recursive: true });
  const src = path.join(root, 'src');
  for (const entry of readdirSync(src)) symlinkSync(path.join(src, entry), path.join(folder, entry));
  const page = readFileSync(path.join(src, 'index.html'), 'utf8').replace('js/widget.js', 'static.js');
  if (!page.includes('static.js')) throw new Error('the widget page no longer loads js/widget.js');
  writeFileSync(path.join(folder, 'static.html'), page);
  copyFileSync(path.join(root, 'test/e2e/static-widget.js'), path.join(folder, 'static.js'));
  writeFileSync(path.join(folder, 'ticking.html'), page.replace('static.js', 'ticking.js'));
  copyFileSync(path.join(root, 'test/e2e/ticking-widget.js'), path.join(folder, 'ticking.js'));
}

const stats = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return { min: sorted[0], median: sorted[Math.floor(sorted.length / 2)], max: sorted[sorted.length - 1] };
};

const services = new Session();
const cacheHome = path.join(services.work, 'cache');
try {
  await services.startService(servicePort);
  const seeded = (session) => {
    mkdirSync(session.configDir, { recursive: true });
    writeFileSync(path.join(session.configDir, 'settings.json'), JSON.stringify({ city: LONDON }));
  };
  // The program must have been showing the day's times: it has their months in its cache.
  const showedTimes = (session) => {
    if (!filesUnder(session.work).some((file) => /^times_.*\.json$/.test(file))) {
      throw new Error('the program kept no month of times: it was not showing them');
    }
  };
  const frontEnd = path.join(services.work, 'front-end');
  staticFrontEnd(frontEnd);
  const answers = path.join(services.work, 'answers');
  mkdirSync(answers, { recursive: true });

  // The bare windows: the static page, and the same page with one text
  // changed each second, the floor of anything that shows seconds.
  const results = { program: [], bare: [], ticking: [] };
  const bareView = (name, page, size) => measureOnce(name, path.join(buildDir, 'shell/bare_webview'), [
    `--page=${page}`, `--size=${size}`, '--transparent', frontEnd, answers,
  ], 'Bare web view');
  const line = (r) => `${r.name}: ${r.size}, ${r.processes} processes, tree ${r.treePct.toFixed(2)} % + X ${r.xPct.toFixed(2)} % = ${r.totalPct.toFixed(2)} %, wake-ups/s tree ${r.treeWakeups.toFixed(0)} X ${r.xWakeups.toFixed(0)}`;
  for (let i = 0; i < rounds; i += 1) {
    const program = await measureOnce('peloryn', path.join(buildDir, 'desktop/peloryn'), [], 'Peloryn',
      seeded, showedTimes);
    const bare = await bareView('static bare view', 'static.html', program.size);
    const ticking = await bareView('ticking bare view', 'ticking.html', program.size);
    results.program.push(program);
    results.bare.push(bare);
    results.ticking.push(ticking);
    console.log(`round ${i + 1}:\n  ${line(program)}\n  ${line(bare)}\n  ${line(ticking)}`);
  }

  const columns = [
    ['tree CPU %', 'treePct', 2], ['X CPU %', 'xPct', 2], ['tree+X %', 'totalPct', 2],
    ['tree wake/s', 'treeWakeups', 0], ['X wake/s', 'xWakeups', 0],
  ];
  const cell = (s, digits) => `${s.min.toFixed(digits)}/${s.median.toFixed(digits)}/${s.max.toFixed(digits)}`;
  console.log(`\n${rounds} interleaved rounds, ${REST_S} s of rest after ${SETTLE_S} s; min/median/max; % of one core`);
  console.log(`${'window'.padEnd(18)}${columns.map(([title]) => title.padStart(22)).join('')}`);
  const rows = [['peloryn', results.program], ['static bare view', results.bare], ['ticking bare view', results.ticking]];
  for (const [label, list] of rows) {
    console.log(`${label.padEnd(18)}${columns.map(([, key, digits]) => cell(stats(list.map((r) => r[key])), digits).padStart(22)).join('')}`);
  }
  const program = stats(results.program.map((r) => r.totalPct)).median;
  const bare = stats(results.bare.map((r) => r.totalPct)).median;
  const ticking = stats(results.ticking.map((r) => r.totalPct)).median;
  console.log(`median tree+X: ${program.toFixed(2)} % against ${bare.toFixed(2)} %, ratio ${(program / bare).toFixed(2)}`);
  console.log(`one text changed each second: ${ticking.toFixed(2)} %, ratio ${(ticking / bare).toFixed(2)} to the static view`);
  console.log('goal: tree+X at most 2 % of one core, and at most 1.5 times the static bare view');
} finally {
  await services.stop();
}
