// Reading and checking what a request asks for. Every refusal is a
// RequestError with its HTTP status and a short English reason.
import { ASR_CONVENTIONS, METHOD_IDS } from './methods.mjs';
import { LANGS } from './slug.mjs';

export const MAX_URL_LENGTH = 2048;
export const FIRST_YEAR = 1900;
export const LAST_YEAR = 2100;

export class RequestError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

// A "+" is a space in a query, and itself in a path.
function decode(text, plusIsSpace = true) {
  try {
    return decodeURIComponent(plusIsSpace ? text.replace(/\+/g, ' ') : text);
  } catch {
    throw new RequestError(400, 'the address is not valid UTF-8 percent-encoding');
  }
}

// The path's segments and the query's first value of each key.
export function parseTarget(rawUrl) {
  if (typeof rawUrl !== 'string' || rawUrl.length > MAX_URL_LENGTH) {
    throw new RequestError(414, `the address is longer than ${MAX_URL_LENGTH} characters`);
  }
  const mark = rawUrl.indexOf('?');
  const rawPath = mark < 0 ? rawUrl : rawUrl.slice(0, mark);
  const rawQuery = mark < 0 ? '' : rawUrl.slice(mark + 1).split('#')[0];
  const query = new Map();
  for (const pair of rawQuery.split('&')) {
    if (pair === '') continue;
    const eq = pair.indexOf('=');
    const key = decode(eq < 0 ? pair : pair.slice(0, eq));
    const value = decode(eq < 0 ? '' : pair.slice(eq + 1));
    if (!query.has(key)) query.set(key, value);
  }
  const path = decode(rawPath, false);
  return { path, segments: path.split('/').filter((s) => s !== ''), query };
}

function oneOf(query, key, allowed, fallback, what) {
  if (!query.has(key)) {
    if (fallback !== undefined) return fallback;
    throw new RequestError(400, `missing ${what ?? key}`);
  }
  const value = query.get(key);
  if (!allowed.includes(value)) throw new RequestError(400, `unknown ${what ?? key}`);
  return value;
}

export function parseMonth(text) {
  const match = /^(\d{4})-(\d{2})$/.exec(text ?? '');
  const month = match ? Number(match[2]) : 0;
  if (!match || month < 1 || month > 12) {
    throw new RequestError(400, 'month must be YYYY-MM with a month from 01 to 12');
  }
  const year = Number(match[1]);
  if (year < FIRST_YEAR || year > LAST_YEAR) {
    throw new RequestError(400, `month must lie in the years ${FIRST_YEAR} to ${LAST_YEAR}`);
  }
  return { year, month };
}

export function parseLang(text) {
  if (!LANGS.includes(text)) throw new RequestError(404, 'unknown language');
  return text;
}

// /api/times: city, month, school, lang, then method and asr for the Sunni
// school (the Jafari school has neither, so they are not read for it).
export function timesRequest(query, cities) {
  if (!query.has('city') || query.get('city') === '') throw new RequestError(400, 'missing city');
  const city = cities.bySlug.get(query.get('city'));
  if (city === undefined) throw new RequestError(404, 'unknown city');
  if (!query.has('month')) throw new RequestError(400, 'missing month');
  const { year, month } = parseMonth(query.get('month'));
  const school = oneOf(query, 'school', ['sunni', 'shia'], 'sunni');
  const lang = oneOf(query, 'lang', LANGS, 'en', 'language');
  const sunni = school === 'sunni';
  return {
    city, year, month, school, lang,
    method: sunni && query.has('method') ? oneOf(query, 'method', METHOD_IDS, undefined, 'method') : undefined,
    asr: sunni && query.has('asr') ? oneOf(query, 'asr', ASR_CONVENTIONS, undefined, 'asr convention') : undefined,
  };
}
