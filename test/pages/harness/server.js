// A small static server for src/ that sends the pages' content security
// policy with every response, as the shell does. Extra files (string tables
// for a test language, probe pages) can be laid over src/ per server.
import http from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const SRC_ROOT = path.join(REPO_ROOT, 'src');

export const CONTENT_SECURITY_POLICY = "default-src 'self'; script-src 'self'; "
  + "style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; "
  + "media-src 'self'; connect-src 'self' ipc:; base-uri 'none'; form-action 'none'";

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json; charset=utf-8',
  '.woff2': 'font/woff2',
  '.wav': 'audio/wav',
  '.ogg': 'audio/ogg',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

const typeOf = (file) => TYPES[path.extname(file)] ?? 'application/octet-stream';

// extra: { "/i18n/zz.json": "text" or Buffer }; missing: paths answered 404.
export async function startServer({ root = SRC_ROOT, extra = {}, missing = [] } = {}) {
  const overlay = new Map(Object.entries(extra));
  const gone = new Set(missing);
  const requests = [];
  const server = http.createServer(async (req, res) => {
    const pathname = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    requests.push(pathname);
    const headers = { 'Content-Security-Policy': CONTENT_SECURITY_POLICY, 'Cache-Control': 'no-store' };
    const send = (status, body, type) => {
      res.writeHead(status, { ...headers, 'Content-Type': type });
      res.end(body);
    };
    if (gone.has(pathname)) return send(404, 'not found', 'text/plain');
    if (overlay.has(pathname)) return send(200, overlay.get(pathname), typeOf(pathname));
    const file = path.join(root, pathname === '/' ? 'index.html' : pathname);
    if (!file.startsWith(root + path.sep)) return send(403, 'forbidden', 'text/plain');
    try {
      return send(200, await readFile(file), typeOf(file));
    } catch {
      return send(404, 'not found', 'text/plain');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    setFile(pathname, body) { overlay.set(pathname, body); },
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}
