// The real program started under WebKitWebDriver in a fresh session, for the
// end-to-end files that need a program run of their own.

import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { Session, childNamed, freePort, root, until } from './session.mjs';
import { WebDriver } from './webdriver.mjs';

export const buildDir = process.env.PELORYN_BUILD_DIR ?? path.join(root, 'build');
export const program = path.join(buildDir, 'desktop/peloryn');
export const servicePort = Number(readFileSync(path.join(root, 'scripts/service-port'), 'utf8').trim());

// Starts the service, the notification daemon and the program; answers
// { session, driver, driverProcess, pid }. The caller stops the session.
export async function startProgram() {
  if (!existsSync(program)) throw new Error(`${program} is not built`);
  const session = new Session();
  try {
    await session.startService(servicePort);
    await session.startDunst();
    const driverPort = await freePort();
    const driverProcess = session.start('WebKitWebDriver', [`--port=${driverPort}`],
      { ...session.env, PELORYN_AUTOMATION: '1' });
    const driver = new WebDriver(`http://127.0.0.1:${driverPort}`);
    await until('WebKitWebDriver', async () => (await fetch(`${driver.base}/status`)).ok);
    const started = await driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: program, args: [] } } },
    });
    driver.session = started.sessionId;
    const pid = childNamed(driverProcess.pid, 'peloryn');
    if (!(pid > 0)) throw new Error('the program does not run under the driver');
    session.adopt(pid);
    return { session, driver, driverProcess, pid };
  } catch (error) {
    await session.stop();
    throw error;
  }
}

// The driver's window handles by window label, once `count` pages are there.
export async function pageHandles(driver, count) {
  const all = await until(`${count} pages under the driver`, async () => {
    const found = await driver.windows();
    return found.length === count && found;
  });
  const handles = {};
  for (const handle of all) {
    await driver.switchTo(handle);
    handles[await driver.run('return __PELORYN__.window.label;')] = handle;
  }
  return handles;
}
