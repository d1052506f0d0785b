// The widget's interaction in a real browser: clicks and drags, expansion
// and fitting, the empty card, sounds, the update notice, the start and its
// failures.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { calls, invocations, emit, waitUntil, openPage, widgetAnswers, flushFrames } from './harness/index.js';
import { startEnvironment, openWidget, text, EN } from './widget-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const DAY = { date: '2025-03-14', time: '09:00' };

async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Presses at the selector's centre, moves by `move` pixels, releases.
async function press(page, selector, move = 0, button = 'left') {
  const { x, y } = await centre(page, selector);
  await page.mouse.move(x, y);
  await page.mouse.down({ button });
  if (move) await page.mouse.move(x + move, y, { steps: 2 });
  await page.mouse.up({ button });
  await flushFrames(page);
}

const actions = async (page) => (await calls(page))
  .filter((c) => c.kind === 'window' || ['set_expanded', 'open_settings', 'open_city_page', 'install_update'].includes(c.command))
  .map((c) => (c.kind === 'window' ? `window.${c.op}` : `${c.command} ${JSON.stringify(c.args ?? null)}`));

describe('pointer', () => {
  const cases = [
    { name: 'a click on the clock does nothing', on: '#dial', move: 0, want: [] },
    { name: 'a drag from the clock moves the window', on: '#dial', move: 10, want: ['window.startDragging'] },
    { name: 'a click on the card expands it, saved', on: '.main', move: 0, want: ['set_expanded {"expanded":true}'], full: true },
    { name: 'a move of up to 4 px is still a click', on: '.main', move: 4, want: ['set_expanded {"expanded":true}'], full: true },
    { name: 'a drag from the card moves the window and does not expand', on: '.main', move: 5, want: ['window.startDragging'] },
    { name: 'a refused drag is ignored', on: '.main', move: 10, want: ['window.startDragging'], windowFailures: { startDragging: 'refused' } },
    { name: 'the secondary button does nothing', on: '.main', move: 10, button: 'right', want: [] },
    { name: 'the settings button opens the settings without a section', on: '#open-settings', move: 0, expanded: true, want: ['open_settings null'], full: true },
    { name: 'the city link opens the city\'s page', on: '#open-site', move: 0, expanded: true, want: ['open_city_page null'], full: true },
    { name: 'a press on a button never drags: the button acts on its click', on: '#open-site', move: 10, expanded: true, want: ['open_city_page null'], full: true },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close, errors } = await openWidget(env, {
        ...DAY, settings: { expanded: c.expanded === true }, windowFailures: c.windowFailures,
      });
      t.after(close);
      await press(page, c.on, c.move, c.button);
      assert.deepEqual(await actions(page), c.want);
      assert.equal(await page.locator('#full').isVisible(), c.full === true);
      assert.deepEqual(errors, []);
    });
  }
});

describe('sheen', () => {
  it('follows the pointer over the card and rests when it leaves', async (t) => {
    const { page, close } = await openWidget(env, DAY);
    t.after(close);
    const box = await page.locator('#card').boundingBox();
    await page.mouse.move(box.x + box.width / 4, box.y + box.height / 2);
    const vars = () => page.locator('#card').evaluate((n) => [n.style.getPropertyValue('--mx'), n.style.getPropertyValue('--my')]);
    assert.deepEqual(await vars(), ['25.0%', '50.0%']);
    await page.mouse.move(box.x + box.width / 2, box.y + box.height + 40);
    assert.deepEqual(await vars(), ['', '']);
  });
});

describe('expansion and fitting', () => {
  async function lastFit(page) {
    const fits = await invocations(page, 'fit_widget');
    return fits.at(-1)?.args;
  }
  const measured = (page) => page.locator('#stack').evaluate((n) => {
    const box = n.getBoundingClientRect();
    return { width: Math.ceil(box.width), height: Math.ceil(box.height) };
  });

  const cases = [
    { clock: true, expanded: false },
    { clock: true, expanded: true },
    { clock: false, expanded: false },
    { clock: false, expanded: true },
  ];
  for (const c of cases) {
    it(`fits the window to the stack with the clock ${c.clock ? 'on' : 'off'}, ${c.expanded ? 'expanded' : 'compact'}`, async (t) => {
      const { page, close } = await openWidget(env, { ...DAY, settings: c });
      t.after(close);
      const size = await measured(page);
      assert.deepEqual(await lastFit(page), { ...size, expanded: c.expanded });
      assert.ok(size.width >= 272 && size.height > 60, JSON.stringify(size));
    });
  }

  it('saves the expansion on a click and "toggle-expand", never on a reload', async (t) => {
    const { page, close } = await openWidget(env, { ...DAY, settings: { expanded: true } });
    t.after(close);
    assert.equal(await page.locator('#full').isVisible(), true);
    assert.deepEqual(await invocations(page, 'set_expanded'), []);
    const tall = (await lastFit(page)).height;

    await press(page, '.main');
    assert.equal(await page.locator('#full').isVisible(), false);
    assert.deepEqual((await invocations(page, 'set_expanded')).map((c) => c.args), [{ expanded: false }]);
    const fit = await lastFit(page);
    assert.equal(fit.expanded, false);
    assert.ok(fit.height < tall);

    await emit(page, 'times-updated');
    await waitUntil(page, () => globalThis.__PELORYN_TEST__.calls().filter((c) => c.command === 'get_times').length === 2);
    await flushFrames(page);
    assert.equal(await page.locator('#full').isVisible(), false);
    assert.equal((await invocations(page, 'set_expanded')).length, 1);

    await emit(page, 'toggle-expand');
    await flushFrames(page);
    assert.equal(await page.locator('#full').isVisible(), true);
    assert.deepEqual((await invocations(page, 'set_expanded')).map((c) => c.args), [{ expanded: false }, { expanded: true }]);
    assert.equal((await lastFit(page)).expanded, true);
  });
});

describe('the empty card', () => {
  const cases = [
    { name: 'without a city', settings: { city: null }, months: [], text: EN.app.chooseCity, focus: 'city', loads: 0 },
    { name: 'with a city but no saved times', settings: {}, months: [], text: EN.app.noData, focus: '', loads: 1 },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, { ...DAY, settings: c.settings, months: c.months });
      t.after(close);
      assert.equal(await page.locator('#card').getAttribute('data-state'), 'empty');
      assert.equal(await text(page, '#empty-text'), c.text);
      assert.equal(await page.locator('#compact').isVisible(), false);
      assert.equal((await invocations(page, 'get_times')).length, c.loads);
      assert.equal((await invocations(page, 'fit_widget')).at(-1).args.expanded, false);
      await press(page, '#empty');
      assert.deepEqual(await actions(page), [`open_settings {"focus":"${c.focus}"}`]);
      await emit(page, 'toggle-expand');
      assert.equal((await invocations(page, 'set_expanded')).length, 0);
    });
  }
});

describe('sounds', () => {
  const media = (page) => page.evaluate(() => Object.fromEntries(['chime', 'adhan'].map((id) => {
    const a = document.getElementById(id);
    return [id, { src: a.getAttribute('src'), paused: a.paused }];
  })));

  const chimeCases = [
    { name: 'a number plays the chime', payload: 7 },
    { name: 'an unknown name plays the chime', payload: 'bell' },
    { name: 'no payload plays the chime', payload: null },
    // Names every object inherits are no call to prayer.
    ...['toString', 'constructor', '__proto__', 'hasOwnProperty'].map((payload) => ({
      name: `"${payload}" plays the chime`, payload,
    })),
  ];
  for (const c of chimeCases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, DAY);
      t.after(close);
      await emit(page, 'play-sound', c.payload);
      await waitUntil(page, () => !document.getElementById('chime').paused);
      assert.deepEqual(await media(page), {
        chime: { src: 'sounds/chime.wav', paused: false }, adhan: { src: null, paused: true },
      });
      assert.equal(await page.locator('#stop').isVisible(), false);
    });
  }

  const callCases = [
    { name: 'sunni', end: 'stop' },
    { name: 'fajr', end: 'ended' },
    { name: 'shia', end: 'stop' },
  ];
  for (const c of callCases) {
    it(`"${c.name}" plays its call with Stop shown, and ${c.end === 'stop' ? 'Stop' : 'its end'} clears it`, async (t) => {
      const { page, close } = await openWidget(env, DAY);
      t.after(close);
      const fitsBefore = (await invocations(page, 'fit_widget')).length;
      await emit(page, 'play-sound', c.name);
      assert.equal((await media(page)).adhan.src, `sounds/adhan-${c.name}.ogg`);
      // Playing starts in real time; Stop appears once it has.
      await waitUntil(page, () => !document.getElementById('stop').hidden, undefined, { timeout: 15_000 });
      await flushFrames(page);
      assert.equal(await text(page, '#stop'), `■ ${EN.app.stop}`);
      const shown = await invocations(page, 'fit_widget');
      assert.equal(shown.length, fitsBefore + 1);

      // A chime meanwhile leaves the call alone.
      await emit(page, 'play-sound', 'chime');
      assert.equal((await media(page)).adhan.paused, false);

      if (c.end === 'stop') await page.locator('#stop').click();
      else await page.locator('#adhan').evaluate((a) => a.dispatchEvent(new Event('ended')));
      await flushFrames(page);
      assert.deepEqual((await media(page)).adhan, { src: null, paused: true });
      assert.equal(await page.locator('#stop').isVisible(), false);
      const cleared = await invocations(page, 'fit_widget');
      assert.equal(cleared.length, fitsBefore + 2);
      assert.ok(cleared.at(-1).args.height < shown.at(-1).args.height);
      assert.deepEqual(await actions(page), [], 'Stop neither expands nor opens anything');
    });
  }

  it('a new call replaces one that plays', async (t) => {
    const { page, close } = await openWidget(env, DAY);
    t.after(close);
    await emit(page, 'play-sound', 'sunni');
    await emit(page, 'play-sound', 'shia');
    await waitUntil(page, () => !document.getElementById('stop').hidden, undefined, { timeout: 15_000 });
    assert.deepEqual((await media(page)).adhan, { src: 'sounds/adhan-shia.ogg', paused: false });
  });
});

describe('update notice', () => {
  it('shows the button on "update-available" and opens the download on a click', async (t) => {
    const { page, close } = await openWidget(env, DAY);
    t.after(close);
    const fits = (await invocations(page, 'fit_widget')).length;
    await emit(page, 'update-available', '0.2.0');
    await flushFrames(page);
    assert.equal(await page.locator('#update').isVisible(), true);
    assert.equal(await page.locator('#update').isEnabled(), true);
    assert.equal(await text(page, '#update'), EN.app.update);
    assert.equal((await invocations(page, 'fit_widget')).length, fits + 1);
    await page.locator('#update').click();
    await flushFrames(page);
    assert.deepEqual(await actions(page), ['install_update null']);
  });
});

describe('start', () => {
  it('asks the settings and app_info together, then the months, and listens to the five events', async (t) => {
    const { page, close } = await openWidget(env, DAY);
    t.after(close);
    const all = await calls(page);
    assert.deepEqual(all.slice(0, 2).map((c) => c.command), ['get_settings', 'app_info']);
    assert.deepEqual(all.filter((c) => c.kind === 'listen').map((c) => c.event).sort(),
      ['play-sound', 'settings-changed', 'times-updated', 'toggle-expand', 'update-available']);
    assert.equal(await text(page, '#next-label'), EN.app.next);
    assert.equal(await text(page, '#open-site'), EN.app.viewOn);
    assert.equal(await page.locator('#open-settings').getAttribute('title'), EN.app.settings);
  });

  it('waits for app_info before loading anything else', async (t) => {
    const answers = widgetAnswers({});
    answers.app_info = { value: { version: '0.1.7', vibrancy: false }, hold: true };
    answers.get_settings.value.clock = false;
    const { page, close } = await openPage(env.browser, env.server, {
      now: Date.parse('2025-03-14T04:00:00Z'), answers, waitFor: false,
    });
    t.after(close);
    await waitUntil(page, () => globalThis.__PELORYN_TEST__.held().length === 1);
    assert.deepEqual((await calls(page)).map((c) => c.command), ['get_settings', 'app_info']);
    await page.evaluate(() => globalThis.__PELORYN_TEST__.release(globalThis.__PELORYN_TEST__.held()[0]));
    await waitUntil(page, () => document.getElementById('card').dataset.state !== 'loading');
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('solid')), true);
  });

  const rootCases = [
    { name: 'app_info failing leaves the page without "solid"', settings: { clock: false }, info: new Error('no'), classes: [] },
    { name: 'no backdrop and no clock: solid', settings: { clock: false }, info: { vibrancy: false }, classes: ['solid'] },
    { name: 'no backdrop with the clock: floating, not solid', settings: { clock: true }, info: { vibrancy: false }, classes: ['floating'] },
    { name: 'a missing clock choice counts as on', settings: { clock: undefined }, info: { vibrancy: true }, classes: ['floating'] },
    { name: 'medium size', settings: { clock: false, size: 'medium' }, info: { vibrancy: true }, classes: ['medium'] },
  ];
  for (const c of rootCases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, { ...DAY, settings: c.settings, info: c.info });
      t.after(close);
      assert.deepEqual(await page.evaluate(() => [...document.documentElement.classList].sort()), c.classes);
    });
  }

  const failures = [
    { name: 'settings that cannot be read', answers: { get_settings: { error: 'settings unreadable' } },
      message: 'Peloryn could not start: settings unreadable' },
    { name: 'a string table that does not parse', settings: { lang: 'zb' }, message: /^Peloryn could not start: .*JSON/ },
    { name: 'no page bridge', bridge: false, message: 'Peloryn could not start: the page bridge is not available' },
  ];
  for (const c of failures) {
    it(`a start failure (${c.name}) shows the red paragraph`, async (t) => {
      const answers = { ...widgetAnswers({ settings: c.settings }), ...c.answers };
      const { page, close } = await openPage(env.browser, env.server, {
        now: Date.parse('2025-03-14T04:00:00Z'), answers, bridge: c.bridge !== false,
      });
      t.after(close);
      const note = await page.evaluate(() => {
        const p = document.body.firstElementChild;
        const s = getComputedStyle(p);
        return {
          tag: p.tagName, text: p.textContent, bg: s.backgroundColor, color: s.color,
          size: s.fontSize, margin: s.margin, padding: s.padding, radius: s.borderRadius,
        };
      });
      if (typeof c.message === 'string') assert.equal(note.text, c.message);
      else assert.match(note.text, c.message);
      assert.deepEqual({ ...note, text: undefined }, {
        tag: 'P', text: undefined, bg: 'rgb(138, 28, 28)', color: 'rgb(255, 255, 255)',
        size: '14px', margin: '12px', padding: '10px', radius: '6px',
      });
      assert.equal(await page.locator('#card').getAttribute('data-state'), 'ready');
    });
  }

  it('"settings-changed" starts the page afresh', async (t) => {
    const { page, close } = await openWidget(env, DAY);
    t.after(close);
    await page.evaluate(() => { globalThis.__before = true; });
    await emit(page, 'settings-changed', {});
    await waitUntil(page, () => !globalThis.__before && document.getElementById('card')?.dataset.state === 'ready');
    assert.deepEqual((await calls(page)).slice(0, 2).map((c) => c.command), ['get_settings', 'app_info']);
  });
});
