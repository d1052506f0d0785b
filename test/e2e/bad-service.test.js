// The real program against a broken service on the service's port: month
// answers with a number beyond a double, nesting 200,000 levels deep and an
// endless body, one for each of the three month requests of a start (the
// refresh's two months, the widget's month). The program must stay up,
// cache none of them and keep no crash record.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { Session, root, until } from './session.mjs';
import { windowsTitled } from './desktop.mjs';

const buildDir = process.env.PELORYN_BUILD_DIR ?? path.join(root, 'build');
const program = path.join(buildDir, 'desktop/peloryn');
const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());
const LONDON = { slug: 'united-kingdom/london', name: 'London', region: 'England', country: 'United Kingdom', tz: 'Europe/London' };

const depth = 200000;
const BODIES = [
  '{"v":1,"generated":1e400,"days":[]}',
  `{"v":1,"days":[],"x":${'['.repeat(depth)}${']'.repeat(depth)}}`,
  null,  // endless
];

let session;
let server;
let firstRun;
let asked = 0;        // month requests so far; each takes the next body
const finished = [];  // the month requests whose answer has ended

function answer(request, response) {
  if (!request.url.startsWith('/api/times')) {
    response.writeHead(404).end();
    return;
  }
  const body = BODIES[asked % BODIES.length];
  asked += 1;
  response.on('close', () => finished.push(request.url));
  response.writeHead(200, { 'content-type': 'application/json' });
  if (body !== null) {
    response.end(body);
    return;
  }
  // 1 MiB chunks until the client stops reading and leaves.
  const chunk = Buffer.alloc(1 << 20, 0x20);
  const more = () => { while (!response.destroyed && response.write(chunk)); };
  response.on('drain', more);
  more();
}

function files(folder) {
  if (!existsSync(folder)) return [];
  return readdirSync(folder, { recursive: true }).map(String);
}

before(async () => {
  assert.ok(existsSync(program), `${program} is not built`);
  session = new Session();
  server = createServer(answer);
  await new Promise((resolve) => server.listen(servicePort, '127.0.0.1', resolve));
  mkdirSync(session.configDir, { recursive: true });
  writeFileSync(path.join(session.configDir, 'settings.json'), JSON.stringify({ city: LONDON, autostart: false }));
  firstRun = session.start(program, []);
  session.adopt(firstRun.pid);
});

after(async () => {
  if (session) await session.stop();
  if (server) {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
});

test('bad month answers leave the program running, with nothing cached and no crash record', async () => {
  // The refresh asks this month and the next; the widget asks its months.
  await until('every kind of bad answer', () => {
    if (firstRun.exitCode !== null || firstRun.signalCode !== null) {
      throw new Error(`the program ended (${firstRun.exitCode ?? firstRun.signalCode}): ${firstRun.out}`);
    }
    return finished.length >= BODIES.length;
  }, { timeout: 60000 }).catch((error) => {
    throw new Error(`${error.message}; ${asked} asked, ${finished.length} ended`);
  });
  // A second launch is answered by the first one's main loop.
  const second = session.start(program, ['--autostart']);
  let timer;
  const ended = await Promise.race([second.ended, new Promise((r) => { timer = setTimeout(() => r({ code: 'timeout' }), 20000); })]);
  clearTimeout(timer);
  assert.deepEqual(ended, { code: 0, signal: null });
  await until('the settings window', () => windowsTitled('Peloryn settings', session.env).length === 1);
  assert.equal(firstRun.exitCode, null, firstRun.out);
  assert.equal(firstRun.signalCode, null, firstRun.out);

  const cache = path.join(session.dataDir, 'cache');
  assert.deepEqual(files(cache).filter((name) => name.includes('times_')), []);
  assert.deepEqual(files(session.work).filter((name) => name.endsWith('crash.log')), []);
});
