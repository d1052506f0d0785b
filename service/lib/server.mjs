// The HTTP interface: every route answers from the data held in memory, and
// every refusal is a 4xx JSON answer.
import http from 'node:http';
import { buildMonthDocument } from './month.mjs';
import { cityPage, downloadPage, notFoundPage } from './pages.mjs';
import { RequestError, parseLang, parseTarget, timesRequest } from './request.mjs';
import { LANGS } from './slug.mjs';
import { zonedFields } from './zoned.mjs';

const DAY = 86400;

// Answers are stamped with the start of the UTC day, so that the same
// request gets the same answer all day long.
function generatedAt(ctx) {
  return Math.floor(ctx.now() / 1000 / DAY) * DAY;
}

function send(res, status, type, content) {
  const body = Buffer.isBuffer(content) ? content : Buffer.from(content, 'utf8');
  res.writeHead(status, {
    'content-type': type,
    'content-length': body.length,
    'cache-control': 'no-cache',
  });
  res.end(body);
}

const JSON_TYPE = 'application/json; charset=utf-8';
const sendJson = (res, status, value) => send(res, status, JSON_TYPE, JSON.stringify(value));
const sendHtml = (res, status, html) => send(res, status, 'text/html; charset=utf-8', html);

function times(ctx, query) {
  return buildMonthDocument(ctx, { ...timesRequest(query, ctx.cities), generated: generatedAt(ctx) });
}

function locate(ctx) {
  return ctx.position === null ? { ok: false } : { ok: true, lat: ctx.position.lat, lng: ctx.position.lng };
}

// "/[lang/]country/city/[jafaria/]": the month of the city's own calendar.
function cityPageFor(ctx, segments) {
  const parts = [...segments];
  const lang = LANGS.includes(parts[0]) ? parts.shift() : 'en';
  const shia = parts.length > 0 && parts[parts.length - 1] === 'jafaria';
  if (shia) parts.pop();
  const city = ctx.cities.bySlug.get(parts.join('/'));
  if (city === undefined) return null;
  const today = zonedFields(ctx.now(), city.tz);
  const doc = buildMonthDocument(ctx, {
    city, year: today.y, month: today.m, school: shia ? 'shia' : 'sunni', lang,
    generated: generatedAt(ctx),
  });
  return cityPage(doc, lang, ctx.labels[lang]);
}

function route(ctx, req, res) {
  if (req.method !== 'GET' && req.method !== 'HEAD') {
    res.setHeader('allow', 'GET, HEAD');
    throw new RequestError(405, 'only GET and HEAD are answered');
  }
  const { path, segments, query } = parseTarget(req.url);
  if (path === '/api/times') return sendJson(res, 200, times(ctx, query));
  if (path === '/api/locate') return sendJson(res, 200, locate(ctx));
  if (path === '/desktop/update/latest.json') return sendJson(res, 200, { version: ctx.version });
  const index = /^\/data\/search-(.*)\.json$/.exec(path);
  if (index) return send(res, 200, JSON_TYPE, ctx.searchIndex(parseLang(index[1])));
  if (path === '/desktop' || path === '/desktop/') return sendHtml(res, 200, downloadPage(ctx.version));
  if (segments[0] === 'api' || segments[0] === 'data') throw new RequestError(404, 'no such address');
  const html = segments.length > 0 ? cityPageFor(ctx, segments) : null;
  if (html === null) return sendHtml(res, 404, notFoundPage('No city has this address.'));
  return sendHtml(res, 200, html);
}

export function createHandler(ctx) {
  return (req, res) => {
    try {
      route(ctx, req, res);
    } catch (error) {
      if (error instanceof RequestError) {
        sendJson(res, error.status, { error: error.message });
      } else {
        sendJson(res, 500, { error: 'internal error' });
        process.emitWarning(error);
      }
    }
  };
}

export function createServer(ctx) {
  const server = http.createServer({ maxHeaderSize: 16384 }, createHandler(ctx));
  // A request the HTTP parser refuses (raw non-ASCII bytes, an oversized
  // head) still gets a JSON answer instead of a dropped connection.
  server.on('clientError', (error, socket) => {
    if (!socket.writable) return socket.destroy();
    const status = error.code === 'HPE_HEADER_OVERFLOW' ? 431 : 400;
    const body = JSON.stringify({ error: status === 431 ? 'request head too large' : 'malformed request' });
    socket.end(`HTTP/1.1 ${status} ${http.STATUS_CODES[status]}\r\ncontent-type: application/json; charset=utf-8\r\n` +
      `content-length: ${Buffer.byteLength(body)}\r\nconnection: close\r\n\r\n${body}`);
  });
  return server;
}
