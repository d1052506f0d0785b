// The page-test harness shared by the page tests of both pages.
export * from './server.js';
export * from './bridge.js';
export * from './browser.js';
export * from './months.js';
