import assert from 'node:assert/strict';
import net from 'node:net';
import { describe, it } from 'node:test';
import { getJson, useService } from './helpers.mjs';

const service = useService();

const good = { city: 'pakistan/lahore', month: '2025-03', school: 'sunni', lang: 'en' };
const times = (params) => `/api/times?${Object.entries(params).map(([k, v]) => `${k}=${v}`).join('&')}`;
const without = (key) => Object.fromEntries(Object.entries(good).filter(([k]) => k !== key));

const BAD = [
  ['no city', times(without('city')), 400],
  ['an empty city', times({ ...good, city: '' }), 400],
  ['an unknown city', times({ ...good, city: 'atlantis/poseidonia' }), 404],
  ['a city with a language segment', times({ ...good, city: 'ur/pakistan/lahore' }), 404],
  ['no month', times(without('month')), 400],
  ['month 00', times({ ...good, month: '2025-00' }), 400],
  ['month 13', times({ ...good, month: '2025-13' }), 400],
  ['a one-digit month', times({ ...good, month: '2025-1' }), 400],
  ['a slash in the month', times({ ...good, month: '2025/01' }), 400],
  ['a two-digit year', times({ ...good, month: '25-01' }), 400],
  ['letters for a month', times({ ...good, month: 'abcd-ef' }), 400],
  ['a month with a day', times({ ...good, month: '2025-01-01' }), 400],
  ['a year out of range', times({ ...good, month: '1899-12' }), 400],
  ['an unknown school', times({ ...good, school: 'sufi' }), 400],
  ['an unknown method', times({ ...good, method: 'Greenwich' }), 400],
  ['an empty method', times({ ...good, method: '' }), 400],
  ['a method in other case', times({ ...good, method: 'karachi' }), 400],
  ['an unknown asr convention', times({ ...good, asr: 'maliki' }), 400],
  ['an unknown language', times({ ...good, lang: 'xx' }), 400],
  ['a language in capitals', times({ ...good, lang: 'EN' }), 400],
  ['a very long query', times({ ...good, city: 'a'.repeat(3000) }), 414],
  ['a bad percent escape', times({ ...good, city: '%zz' }), 400],
  ['non-UTF-8 in the query', times({ ...good, city: '%ff%fe' }), 400],
  ['a cut UTF-8 sequence', times({ ...good, city: 'z%C3' }), 400],
  ['an unknown index language', '/data/search-xx.json', 404],
  ['an index language in capitals', '/data/search-EN.json', 404],
  ['an unknown address under /api', '/api/prayers', 404],
];

describe('bad requests', () => {
  for (const [what, path, status] of BAD) {
    it(`${what} gets ${status} with a JSON reason`, async () => {
      const res = await getJson(service, path);
      assert.equal(res.status, status);
      assert.match(res.type, /^application\/json/);
      assert.equal(typeof res.body.error, 'string');
      assert.ok(res.body.error.length > 0);
    });
  }

  it('accepts the first and the last month of the years it serves', async () => {
    for (const m of ['1900-01', '2100-12']) {
      const res = await getJson(service, times({ ...good, month: m }));
      assert.equal(res.status, 200, m);
      assert.equal(res.body.month, m);
      assert.equal(res.body.days.length, 31);
    }
  });

  it('the Jafari school ignores method and asr keys instead of refusing them', async () => {
    const res = await getJson(service, times({ ...good, school: 'shia', method: 'Greenwich', asr: 'maliki' }));
    assert.equal(res.status, 200);
    assert.equal('method' in res.body.calc, false);
  });

  it('refuses other methods than GET and HEAD', async () => {
    const res = await fetch(`${service.base}${times(good)}`, { method: 'POST', body: '{}' });
    assert.equal(res.status, 405);
    assert.equal(res.headers.get('allow'), 'GET, HEAD');
    assert.equal(typeof (await res.json()).error, 'string');
  });

  it('an unknown city page is a 404 page', async () => {
    const res = await fetch(`${service.base}/nowhere/at-all/`);
    assert.equal(res.status, 404);
    assert.match(res.headers.get('content-type'), /^text\/html/);
    await res.text();
  });

  // Raw requests the HTTP parser refuses, written on a socket of our own.
  const raw = (head) => new Promise((resolve, reject) => {
    const socket = net.connect(new URL(service.base).port, '127.0.0.1', () => socket.end(head));
    const chunks = [];
    socket.on('data', (c) => chunks.push(c));
    socket.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    socket.on('error', reject);
  });

  it('answers raw non-ASCII bytes in the address and an oversized head with a JSON 4xx', async () => {
    const bytes = Buffer.concat([Buffer.from('GET /api/times?city='), Buffer.from([0xc3, 0x28, 0xff]),
      Buffer.from(' HTTP/1.1\r\nHost: x\r\n\r\n')]);
    const cases = [
      [bytes, 400],
      [`GET / HTTP/1.1\r\nHost: x\r\nX-Big: ${'b'.repeat(20000)}\r\n\r\n`, 431],
    ];
    for (const [head, status] of cases) {
      const answer = await raw(head);
      assert.match(answer, new RegExp(`^HTTP/1.1 ${status} `));
      assert.equal(typeof JSON.parse(answer.slice(answer.indexOf('\r\n\r\n') + 4)).error, 'string');
    }
  });

  it('keeps answering after all of them', async () => {
    const res = await getJson(service, times(good));
    assert.equal(res.status, 200);
    assert.equal(res.body.v, 1);
  });
});
