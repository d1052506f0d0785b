// Command-line options: --port PORT, --position LAT,LNG, --version V.
export class UsageError extends Error {}

export const USAGE = 'usage: node service/main.mjs --port PORT [--position LAT,LNG] [--version V]';

function port(text) {
  if (!/^\d{1,5}$/.test(text ?? '') || Number(text) > 65535) throw new UsageError(`bad port: ${text}`);
  return Number(text);
}

function position(text) {
  const match = /^(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)$/.exec(text ?? '');
  const lat = match ? Number(match[1]) : NaN;
  const lng = match ? Number(match[2]) : NaN;
  if (!(Math.abs(lat) <= 90 && Math.abs(lng) <= 180)) throw new UsageError(`bad position: ${text}`);
  return { lat, lng };
}

function version(text) {
  if (typeof text !== 'string' || text.trim() === '') throw new UsageError('bad version: empty');
  return text;
}

const OPTIONS = { '--port': ['port', port], '--position': ['position', position], '--version': ['version', version] };

export function parseArgs(argv) {
  const out = {};
  for (let i = 0; i < argv.length; i += 1) {
    let [flag, value] = argv[i].split(/=(.*)/s);
    if (!(flag in OPTIONS)) throw new UsageError(`unknown option: ${argv[i]}`);
    if (value === undefined) {
      i += 1;
      value = argv[i];
    }
    const [key, read] = OPTIONS[flag];
    out[key] = read(value);
  }
  if (out.port === undefined) throw new UsageError('--port is required');
  return out;
}
