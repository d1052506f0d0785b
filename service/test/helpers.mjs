// Starts the service in-process on a free loopback port for one test file.
import { after, before } from 'node:test';
import { createContext } from '../lib/context.mjs';
import { createServer } from '../lib/server.mjs';

// A fixed clock: 2025-03-15 10:00 UTC, so that no answer depends on the
// real date.
export const FIXED_NOW = Date.UTC(2025, 2, 15, 10);

export function useService(options = {}) {
  const service = { base: '', ctx: null };
  let server;
  before(async () => {
    service.ctx = createContext({ now: () => FIXED_NOW, ...options });
    server = createServer(service.ctx);
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    service.base = `http://127.0.0.1:${server.address().port}`;
  });
  after(async () => {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  });
  return service;
}

export async function getJson(service, path) {
  const res = await fetch(service.base + path);
  return { status: res.status, type: res.headers.get('content-type'), body: await res.json() };
}

export const SIX = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];

const dayFormats = new Map();

// The calendar date ("YYYY-MM-DD") and hour of an instant in a zone.
export function localDate(unixSeconds, tz) {
  if (!dayFormats.has(tz)) {
    dayFormats.set(tz, new Intl.DateTimeFormat('en-CA', {
      timeZone: tz, year: 'numeric', month: '2-digit', day: '2-digit', hour: '2-digit', hourCycle: 'h23',
    }));
  }
  const parts = Object.fromEntries(dayFormats.get(tz).formatToParts(new Date(unixSeconds * 1000))
    .map(({ type, value }) => [type, value]));
  return { date: `${parts.year}-${parts.month}-${parts.day}`, hour: Number(parts.hour) };
}

export const timesPath = (params) => `/api/times?${new URLSearchParams(params).toString().replace(/%2F/g, '/')}`;
