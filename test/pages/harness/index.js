// The page-test harness shared by the page tests of both pages.
export * from './server.js';
export * from './bridge.js';
export * from './browser.js';
export * from './months.js';

import { startServer } from './server.js';
import { launchBrowser } from './browser.js';

// The server for src/ and one browser, closed together.
export async function startEnvironment(serverOptions) {
  const server = await startServer(serverOptions);
  const browser = await launchBrowser();
  return {
    server,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
