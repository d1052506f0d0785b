import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { once } from 'node:events';
import { describe, it } from 'node:test';
import { UsageError, parseArgs } from '../lib/args.mjs';
import { getJson, useService } from './helpers.mjs';

const MAIN = new URL('../main.mjs', import.meta.url).pathname;
const CMAKE_VERSION = /project\(peloryn VERSION ([0-9.]+)/.exec(
  readFileSync(new URL('../../CMakeLists.txt', import.meta.url), 'utf8'))[1];

// Starts main.mjs on a free port and resolves once it says where it listens.
async function startMain(args) {
  const child = spawn(process.execPath, [MAIN, '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.setEncoding('utf8');
  for await (const chunk of child.stdout) {
    out += chunk;
    const found = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(out);
    if (found) return { child, base: found[1] };
  }
  throw new Error(`service did not start: ${out}`);
}

async function stopMain(child) {
  child.kill('SIGTERM');
  const [code] = await once(child, 'exit');
  assert.equal(code, 0);
}

describe('the command line', () => {
  it('reads --port, --position and --version', () => {
    assert.deepEqual(parseArgs(['--port', '47113']), { port: 47113 });
    assert.deepEqual(parseArgs(['--port=0', '--position', '24.86,67.01', '--version', '0.2.0']),
      { port: 0, position: { lat: 24.86, lng: 67.01 }, version: '0.2.0' });
    assert.deepEqual(parseArgs(['--position=-33.9,18.4', '--port', '1']).position, { lat: -33.9, lng: 18.4 });
  });

  const BAD = [
    [[], 'no port'],
    [['--port', '70000'], 'a port out of range'],
    [['--port', 'http'], 'a port that is not a number'],
    [['--port'], 'a port without a value'],
    [['--port', '1', '--position', '91,0'], 'a latitude out of range'],
    [['--port', '1', '--position', '10,181'], 'a longitude out of range'],
    [['--port', '1', '--position', 'here'], 'a position that is not two numbers'],
    [['--port', '1', '--version', ''], 'an empty version'],
    [['--port', '1', '--host', '0.0.0.0'], 'an unknown option'],
  ];
  for (const [argv, what] of BAD) {
    it(`refuses ${what}`, () => assert.throws(() => parseArgs(argv), UsageError));
  }

  it('exits with status 2 and the usage on a bad option', async () => {
    const child = spawn(process.execPath, [MAIN, '--port', 'x'], { stdio: ['ignore', 'ignore', 'pipe'] });
    let err = '';
    child.stderr.on('data', (c) => { err += c; });
    const [code] = await once(child, 'exit');
    assert.equal(code, 2);
    assert.match(err, /usage: /);
  });

  it('answers on 127.0.0.1 with the given position and version, and stops on SIGTERM', async () => {
    const { child, base } = await startMain(['--position', '24.86,67.01', '--version', 'v0.2.0']);
    try {
      assert.deepEqual(await (await fetch(`${base}/api/locate`)).json(), { ok: true, lat: 24.86, lng: 67.01 });
      assert.deepEqual(await (await fetch(`${base}/desktop/update/latest.json`)).json(), { version: 'v0.2.0' });
    } finally {
      await stopMain(child);
    }
  });

  it('without options places nobody and names the program\'s own version', async () => {
    const { child, base } = await startMain([]);
    try {
      assert.deepEqual(await (await fetch(`${base}/api/locate`)).json(), { ok: false });
      assert.deepEqual(await (await fetch(`${base}/desktop/update/latest.json`)).json(), { version: CMAKE_VERSION });
    } finally {
      await stopMain(child);
    }
  });
});

describe('the web pages', () => {
  const service = useService({ version: '0.3.1' });

  const page = async (path) => {
    const res = await fetch(service.base + path);
    assert.match(res.headers.get('content-type'), /^text\/html/);
    return { status: res.status, html: await res.text() };
  };

  it('the download page names the published version', async () => {
    const { status, html } = await page('/desktop/?utm_source=peloryn-desktop&utm_medium=app&utm_campaign=update');
    assert.equal(status, 200);
    assert.match(html, /0\.3\.1/);
  });

  // The clock stands at 2025-03-15: the pages show March.
  const CITY_PAGES = [
    ['/pakistan/lahore/?utm_source=peloryn-desktop&utm_medium=app', 'en', 'ltr', 'pakistan/lahore', 'sunni'],
    ['/fr/france/paris/?utm_source=peloryn-desktop&utm_medium=app', 'fr', 'ltr', 'france/paris', 'sunni'],
    ['/ur/pakistan/lahore/jafaria/?utm_source=peloryn-desktop&utm_medium=app', 'ur', 'rtl', 'pakistan/lahore', 'shia'],
    ['/united-kingdom/london/jafaria/', 'en', 'ltr', 'united-kingdom/london', 'shia'],
  ];
  for (const [path, lang, dir, city, school] of CITY_PAGES) {
    it(`a city page: ${path.split('?')[0]}`, async () => {
      const { status, html } = await page(path);
      assert.equal(status, 200);
      assert.match(html, new RegExp(`<html lang="${lang}" dir="${dir}">`));
      const doc = (await getJson(service, `/api/times?city=${city}&month=2025-03&school=${school}&lang=${lang}`)).body;
      assert.ok(html.includes(doc.calc.methodLabel), doc.calc.methodLabel);
      assert.ok(html.includes(doc.city.countryName), doc.city.countryName);
      assert.ok(html.includes('2025-03'));
      assert.equal((html.match(/<tr><td>/g) ?? []).length, 31);
    });
  }

  it('shows the month document of the same request', async () => {
    const doc = (await getJson(service, '/api/times?city=pakistan/lahore&month=2025-03&school=shia&lang=en')).body;
    const { html } = await page('/pakistan/lahore/jafaria/');
    const clock = new Intl.DateTimeFormat('en', { timeZone: 'Asia/Karachi', hour: '2-digit', minute: '2-digit' });
    for (const day of [doc.days[0], doc.days[30]]) {
      assert.ok(html.includes(`<td>${clock.format(day.times.maghrib * 1000)}</td>`), day.date);
    }
  });
});
