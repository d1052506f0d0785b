#!/usr/bin/env node
// The local prayer-time companion service, on 127.0.0.1 only.
import { USAGE, UsageError, parseArgs } from './lib/args.mjs';
import { createContext } from './lib/context.mjs';
import { createServer } from './lib/server.mjs';

let options;
try {
  options = parseArgs(process.argv.slice(2));
} catch (error) {
  if (!(error instanceof UsageError)) throw error;
  process.stderr.write(`${error.message}\n${USAGE}\n`);
  process.exit(2);
}

const ctx = createContext({
  ...(options.version !== undefined ? { version: options.version } : {}),
  position: options.position ?? null,
});
const server = createServer(ctx);

server.on('error', (error) => {
  process.stderr.write(`peloryn service: ${error.message}\n`);
  process.exit(1);
});
server.listen(options.port, '127.0.0.1', () => {
  const { port } = server.address();
  process.stdout.write(`peloryn service listening on http://127.0.0.1:${port}\n`);
});

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.on(signal, () => {
    server.close(() => process.exit(0));
    server.closeAllConnections();
  });
}
