// The settings page's draft: the preview and its offers, the language, the
// controls, the sound test, Save and Cancel, sections and start failures.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  calls, invocations, emit, release, waitUntil, startServer, openPage, settingsFor,
} from './harness/index.js';
import {
  startEnvironment, openSetup, setupAnswers, preview, table, FIRST_START, EN, LANGS,
  KARACHI, LAHORE, BERLIN, type, lastArgs, heldOf, settle, text,
} from './setup-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

async function pick(page, query) {
  await type(page, query);
  await page.press('#q', 'Enter');
  await settle(page);
}

async function savedDraft(page) {
  await page.click('#save');
  await settle(page);
  return (await lastArgs(page, 'save_settings'))?.settings;
}

const selected = (page, id) => page.$eval(`#${id}`, (s) => s.selectedOptions[0]?.textContent ?? null);
const checkedValue = (page, name) => page.$eval(`input[name="${name}"]:checked`, (r) => r.value);
const windowOps = async (page) => (await calls(page)).filter((c) => c.kind === 'window').map((c) => c.op);

describe('preview', () => {
  it('asks with method and Asr left to the city, and shows the city\'s defaults', async (t) => {
    const doc = preview(KARACHI, { calc: { defaultMethod: 'Karachi', defaultAsr: 'hanafi' } });
    const { page, close } = await openSetup(env, { settings: { method: 'UOIF', asr: 'standard' }, previews: [doc] });
    t.after(close);
    const [asked] = await invocations(page, 'preview_times');
    assert.deepEqual(asked.args.settings, { ...settingsFor({ method: null, asr: null }) });
    assert.equal(await page.$eval('#method option', (o) => o.textContent), 'City default: University of Islamic Sciences, Karachi');
    assert.equal(await page.$eval('#asr option', (o) => o.textContent), 'City default: Asr (Hanafi)');
    assert.equal(await selected(page, 'method'), EN.methods.UOIF);
    assert.equal(await selected(page, 'asr'), EN.site.asrStandardFull);
    assert.deepEqual(await page.$$eval('#method option', (l) => l.slice(1).map((o) => o.value)), Object.keys(EN.methods));
  });

  const labels = [
    { name: 'a method the table lacks shows the service\'s label', calc: { defaultMethod: 'Local', methodLabel: 'Local board' }, method: 'Local board', asr: 'Asr (Standard)' },
    { name: 'a method named like an object member is not taken from the table', calc: { defaultMethod: 'constructor', methodLabel: 'Own' }, method: 'Own', asr: 'Asr (Standard)' },
    { name: 'any Asr other than hanafi reads standard', calc: { defaultAsr: 'Hanafi' }, method: 'Muslim World League', asr: 'Asr (Standard)' },
  ];
  for (const c of labels) {
    it(c.name, async (t) => {
      const { page, close } = await openSetup(env, { previews: [preview(KARACHI, { calc: c.calc })] });
      t.after(close);
      assert.equal(await page.$eval('#method option', (o) => o.textContent), `City default: ${c.method}`);
      assert.equal(await page.$eval('#asr option', (o) => o.textContent), `City default: ${c.asr}`);
    });
  }

  it('a failed preview shows … in both defaults and offers Shia', async (t) => {
    const { page, close, errors } = await openSetup(env, { previews: [] });
    t.after(close);
    assert.equal(await page.$eval('#method option', (o) => o.textContent), 'City default: …');
    assert.equal(await page.$eval('#asr option', (o) => o.textContent), 'City default: …');
    assert.equal(await page.locator('#shia').isDisabled(), false);
    assert.equal(await page.locator('#shia-no').isVisible(), false);
    assert.deepEqual(errors, []);
  });

  it('a new city resets a chosen method and Asr to the city\'s defaults', async (t) => {
    const { page, close } = await openSetup(env, { settings: { method: 'Karachi', asr: 'hanafi' }, previews: [KARACHI, LAHORE] });
    t.after(close);
    assert.equal(await selected(page, 'method'), EN.methods.Karachi);
    await pick(page, 'lah');
    assert.equal(await page.$eval('#method', (s) => s.value), '');
    assert.equal(await page.$eval('#asr', (s) => s.value), '');
    const draft = await savedDraft(page);
    assert.equal(draft.method, null);
    assert.equal(draft.asr, null);
    assert.equal(draft.city.slug, 'pakistan/lahore');
  });

  it('a city without Fiqh Jafaria while Shia is chosen falls back to Sunni', async (t) => {
    const berlin = preview(BERLIN, { calc: { jafariaOffered: false } });
    const { page, close } = await openSetup(env, { settings: { school: 'shia' }, previews: [KARACHI, berlin] });
    t.after(close);
    assert.equal(await checkedValue(page, 'school'), 'shia');
    assert.equal(await page.locator('#sunni-opts').isVisible(), false);
    await pick(page, 'berl');
    assert.equal(await checkedValue(page, 'school'), 'sunni');
    assert.equal(await page.locator('#shia').isDisabled(), true);
    assert.equal(await page.locator('#shia-no').isVisible(), true);
    assert.equal(await text(page, '#shia-no'), EN.app.shiaNo);
    assert.equal(await page.locator('#sunni-opts').isVisible(), true);
    // The defaults shown are asked again for the school now chosen.
    const asked = (await invocations(page, 'preview_times')).map((c) => `${c.args.settings.city.slug} ${c.args.settings.school}`);
    assert.deepEqual(asked, ['pakistan/karachi shia', 'deutschland/berlin shia', 'deutschland/berlin sunni']);
    assert.equal((await savedDraft(page)).school, 'sunni');
    await pick(page, 'kar');
    assert.equal(await page.locator('#shia').isDisabled(), false);
    assert.equal(await page.locator('#shia-no').isVisible(), false);
  });

  const orders = [
    { name: 'answered in reverse order', release: [1, 0] },
    { name: 'answered in order', release: [0, 1] },
  ];
  for (const c of orders) {
    it(`two quick city changes, ${c.name}: only the second preview is used`, async (t) => {
      const answers = setupAnswers();
      answers.preview_times = {
        by: 'settings.city.slug',
        cases: {
          'pakistan/karachi': { value: preview(KARACHI) },
          'pakistan/lahore': { value: preview(LAHORE, { name: 'Lahore City', calc: { defaultMethod: 'Karachi' } }), hold: true },
          'deutschland/berlin': { value: preview(BERLIN, { name: 'Berlin City', calc: { defaultMethod: 'Turkey', jafariaOffered: false } }), hold: true },
        },
        otherwise: { error: 'none' },
      };
      const { page, close } = await openSetup(env, { answers });
      t.after(close);
      await pick(page, 'lah');
      await pick(page, 'berl');
      const held = await heldOf(page, 'preview_times');
      assert.equal(held.length, 2);
      for (const i of c.release) await release(page, held[i]);
      await settle(page);
      assert.equal(await page.$eval('#method option', (o) => o.textContent), `City default: ${EN.methods.Turkey}`);
      assert.equal(await text(page, '#chosen b'), 'Berlin City');
      assert.equal(await page.locator('#shia').isDisabled(), true);
      assert.deepEqual((await savedDraft(page)).city, {
        slug: 'deutschland/berlin', name: 'Berlin City', region: 'Berlin', country: 'DE', tz: 'Europe/Berlin',
      });
    });
  }
});

describe('language', () => {
  // Every text of the page in the given table, in document order.
  function expectedTexts(S, version = '0.1.7') {
    return {
      title: S.app.setupTitle,
      welcome: S.app.welcome,
      detect: S.app.detect,
      placeholder: S.site.searchPlaceholder,
      test: S.app.test,
      ver: S.app.version.replace('{v}', version),
      notify: [S.app.off, S.app.atTime, ...[5, 10, 15].map((n) => S.app.before.replace('{n}', n))],
      sound: [S.app.soundOff, S.app.soundChime, S.app.soundAdhan],
      prayers: ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'].map((k) => S.prayers[k]),
      methods: Object.values(S.methods),
      asr: [S.site.asrStandardFull, S.site.asrHanafiFull],
      lang: S.lang,
      dir: S.dir,
    };
  }
  const shownTexts = (page) => page.evaluate(() => {
    const all = (selector) => [...document.querySelectorAll(selector)].map((n) => n.textContent);
    return {
      title: document.title,
      welcome: document.getElementById('welcome').textContent,
      detect: document.getElementById('detect').textContent,
      placeholder: document.getElementById('q').placeholder,
      test: document.getElementById('test').textContent,
      ver: document.getElementById('ver').textContent,
      notify: all('#notify option'),
      sound: all('#sound option'),
      prayers: all('#prayers label'),
      methods: all('#method option').slice(1),
      asr: all('#asr option').slice(1),
      lang: document.documentElement.lang,
      dir: document.documentElement.dir,
    };
  });
  const keyed = (page) => page.evaluate(() => [...document.querySelectorAll('[data-t], [data-s]')]
    .map((n) => [n.dataset.t ? 'app' : 'site', n.dataset.t ?? n.dataset.s, n.textContent]));

  it('the list shows each language in itself, in the fixed order', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    const choices = await page.$$eval('#lang option', (l) => l.map((o) => [o.value, o.textContent]));
    assert.deepEqual(choices, LANGS.map((code) => [code, table(code).nativeName]));
  });

  const starts = LANGS.map((code) => ({ code }));
  for (const c of starts) {
    it(`starting in ${c.code} shows every text of its table`, async (t) => {
      const { page, close } = await openSetup(env, { settings: { lang: c.code } });
      t.after(close);
      const S = table(c.code);
      assert.deepEqual(await shownTexts(page), expectedTexts(S));
      for (const [section, key, shown] of await keyed(page)) assert.equal(shown, S[section][key], key);
      assert.equal(await page.$eval('#lang', (s) => s.value), c.code);
    });
  }

  const changes = [
    { name: 'the clock follows the new language while none is picked', to: 'ur', pickClock: [], clock: '12', hour12: null },
    { name: 'a picked clock stays', to: 'ur', pickClock: ['12', '24'], clock: '24', hour12: false },
    { name: 'a change back to a 24-hour language', from: 'ur', to: 'de', pickClock: [], clock: '24', hour12: null },
  ];
  for (const c of changes) {
    it(`a language change renames everything and keeps the choices; ${c.name}`, async (t) => {
      const from = c.from ?? 'en';
      const answers = setupAnswers({ settings: { lang: from, method: 'Turkey', asr: 'hanafi' } });
      answers.preview_times = {
        by: 'settings.lang',
        cases: {
          [from]: { value: preview(KARACHI) },
          [c.to]: { value: preview(KARACHI, { name: `Karachi-${c.to}`, region: `Sindh-${c.to}` }) },
        },
        otherwise: { error: 'none' },
      };
      const { page, close } = await openSetup(env, { answers });
      t.after(close);
      for (const value of c.pickClock) await page.click(`input[name="clock"][value="${value}"] + span`);
      await page.selectOption('#lang', c.to);
      await settle(page);
      const S = table(c.to);
      assert.deepEqual(await shownTexts(page), expectedTexts(S));
      for (const [section, key, shown] of await keyed(page)) assert.equal(shown, S[section][key], key);
      assert.equal(await checkedValue(page, 'clock'), c.clock);
      assert.equal(await selected(page, 'method'), S.methods.Turkey);
      assert.equal(await selected(page, 'asr'), S.site.asrHanafiFull);
      assert.equal(await text(page, '#chosen b'), `Karachi-${c.to}`);
      assert.deepEqual((await invocations(page, 'city_index')).map((x) => x.args.lang), [from, c.to]);
      assert.deepEqual((await invocations(page, 'preview_times')).map((x) => x.args.settings.lang), [from, c.to]);
      const draft = await savedDraft(page);
      assert.deepEqual(
        [draft.lang, draft.method, draft.asr, draft.hour12, draft.city],
        [c.to, 'Turkey', 'hanafi', c.hour12, { slug: 'pakistan/karachi', name: `Karachi-${c.to}`, region: `Sindh-${c.to}`, country: 'PK', tz: 'Asia/Karachi' }],
      );
    });
  }
});

describe('controls', () => {
  it('every control writes the draft, and fields without a control travel unchanged', async (t) => {
    const settings = {
      notify: 5, sound: 'chime', adhan: false, expanded: true, pos: [-40, 1200],
      jumuah: true, quiet: true, clock: true, autostart: true, autoUpdate: true,
      size: 'small', theme: 'auto', hour12: null,
    };
    const { page, close } = await openSetup(env, { settings });
    t.after(close);
    assert.equal(await page.$eval('#notify', (s) => s.value), '5');
    await page.selectOption('#notify', '15');
    await page.selectOption('#sound', 'adhan');
    await page.selectOption('#method', 'UOIF');
    await page.selectOption('#asr', 'standard');
    for (const id of ['jumuah', 'quiet', 'showclock', 'autostart', 'autoupdate']) await page.click(`#${id}`);
    await page.click('input[name="size"][value="medium"] + span');
    await page.click('input[name="theme"][value="dark"] + span');
    await page.click('input[name="clock"][value="12"] + span');
    assert.deepEqual(await savedDraft(page), settingsFor({
      ...settings, notify: 15, sound: 'adhan', method: 'UOIF', asr: 'standard',
      jumuah: false, quiet: false, clock: false, autostart: false, autoUpdate: false,
      size: 'medium', theme: 'dark', hour12: true,
    }));
    await page.selectOption('#notify', 'off');
    await page.selectOption('#method', '');
    await page.selectOption('#asr', '');
    await page.click('input[name="clock"][value="24"] + span');
    const again = await savedDraft(page);
    assert.deepEqual([again.notify, again.method, again.asr, again.hour12], [null, null, null, false]);
  });

  it('starts from the draft: radios, tick boxes and selects', async (t) => {
    const settings = {
      notify: null, sound: 'off', school: 'shia', size: 'medium', theme: 'light', hour12: true,
      jumuah: false, quiet: true, clock: false, autostart: true, autoUpdate: false, prayers: ['isha', 'fajr'],
    };
    const { page, close } = await openSetup(env, { settings });
    t.after(close);
    assert.deepEqual(
      await Promise.all(['school', 'size', 'theme', 'clock'].map((n) => checkedValue(page, n))),
      ['shia', 'medium', 'light', '12'],
    );
    assert.deepEqual(
      await page.$$eval('#jumuah, #quiet, #showclock, #autostart, #autoupdate', (l) => l.map((b) => b.checked)),
      [false, true, false, true, false],
    );
    assert.deepEqual(await page.$$eval('#prayers input:checked', (l) => l.map((b) => b.value)), ['fajr', 'isha']);
    assert.deepEqual([await page.$eval('#notify', (s) => s.value), await page.$eval('#sound', (s) => s.value)], ['off', 'off']);
  });

  it('unticking and ticking Dhuhr puts it back between Fajr and Asr', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    const box = (key) => `#prayers input[value="${key}"]`;
    await page.click(box('dhuhr'));
    await page.click(box('isha'));
    assert.deepEqual((await savedDraft(page)).prayers, ['fajr', 'asr', 'maghrib']);
    await page.click(box('isha'));
    await page.click(box('dhuhr'));
    assert.deepEqual((await savedDraft(page)).prayers, ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha']);
  });

  it('the school radios hide the method block for Shia and ask the preview again', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    await page.click('input[name="school"][value="shia"] + span');
    await settle(page);
    assert.equal(await page.locator('#sunni-opts').isVisible(), false);
    await page.click('input[name="school"][value="sunni"] + span');
    await settle(page);
    assert.equal(await page.locator('#sunni-opts').isVisible(), true);
    assert.deepEqual((await invocations(page, 'preview_times')).map((c) => c.args.settings.school), ['sunni', 'shia', 'sunni']);
  });
});

describe('sound test', () => {
  const media = (page) => page.evaluate(() => Object.fromEntries(['chime', 'adhan'].map((id) => {
    const a = document.getElementById(id);
    return [id, { src: a.getAttribute('src'), paused: a.paused }];
  })));

  const schools = [
    { school: 'sunni', file: 'sounds/adhan-sunni.ogg' },
    { school: 'shia', file: 'sounds/adhan-shia.ogg' },
  ];
  for (const c of schools) {
    it(`the adhan of a ${c.school} draft plays, then a second click stops it`, async (t) => {
      const { page, close } = await openSetup(env, { settings: { sound: 'adhan', school: c.school } });
      t.after(close);
      await page.click('#test');
      await waitUntil(page, () => !document.getElementById('adhan').paused);
      assert.deepEqual((await media(page)).adhan, { src: c.file, paused: false });
      await waitUntil(page, () => document.getElementById('test').textContent !== 'Play');
      assert.equal(await text(page, '#test'), `■ ${EN.app.stop}`);
      await page.click('#test');
      assert.deepEqual((await media(page)).adhan, { src: null, paused: true });
      assert.equal(await text(page, '#test'), EN.app.test);
    });
  }

  it('the chime plays from its start; silent plays nothing', async (t) => {
    const { page, close } = await openSetup(env, { settings: { sound: 'off' } });
    t.after(close);
    await page.click('#test');
    await settle(page);
    assert.deepEqual(await media(page), { chime: { src: 'sounds/chime.wav', paused: true }, adhan: { src: null, paused: true } });
    await page.selectOption('#sound', 'chime');
    await page.click('#test');
    await waitUntil(page, () => !document.getElementById('chime').paused);
    assert.equal((await media(page)).adhan.src, null);
  });

  it('choosing another sound stops a playing call', async (t) => {
    const { page, close } = await openSetup(env, { settings: { sound: 'adhan' } });
    t.after(close);
    await page.click('#test');
    await waitUntil(page, () => !document.getElementById('adhan').paused);
    await page.selectOption('#sound', 'chime');
    assert.deepEqual((await media(page)).adhan, { src: null, paused: true });
    assert.equal(await text(page, '#test'), EN.app.test);
  });
});

describe('save and cancel', () => {
  it('Save is disabled on a first start until a city is chosen, and a click does nothing', async (t) => {
    const { page, close } = await openSetup(env, { settings: FIRST_START });
    t.after(close);
    assert.equal(await page.locator('#save').isDisabled(), true);
    await page.$eval('#save', (b) => { b.disabled = false; b.click(); b.disabled = true; });
    await settle(page);
    assert.deepEqual(await invocations(page, 'save_settings'), []);
    assert.deepEqual(await windowOps(page), []);
    assert.deepEqual(await invocations(page, 'preview_times'), []);
    await pick(page, 'kar');
    assert.equal(await page.locator('#save').isDisabled(), false);
  });

  it('Save sends the whole draft and closes the window once answered', async (t) => {
    const answers = setupAnswers({ settings: FIRST_START });
    answers.save_settings = { value: null, hold: true };
    const { page, close } = await openSetup(env, { answers });
    t.after(close);
    await pick(page, 'kar');
    await page.click('#save');
    await settle(page);
    const [call] = await invocations(page, 'save_settings');
    assert.deepEqual(call.args, {
      settings: {
        ...FIRST_START,
        city: { slug: 'pakistan/karachi', name: 'Karachi', region: 'Sindh', country: 'PK', tz: 'Asia/Karachi' },
      },
    });
    assert.deepEqual(await windowOps(page), []);
    await release(page, call.id);
    await settle(page);
    assert.deepEqual(await windowOps(page), ['close']);
  });

  it('a failed save leaves the window open with the draft intact', async (t) => {
    const answers = setupAnswers();
    answers.save_settings = { error: 'disk full' };
    const { page, close, errors } = await openSetup(env, { answers });
    t.after(close);
    await page.selectOption('#notify', '10');
    const first = await savedDraft(page);
    const second = await savedDraft(page);
    assert.deepEqual(first, second);
    assert.equal(first.notify, 10);
    assert.deepEqual(await windowOps(page), []);
    assert.deepEqual(errors, []);
  });

  it('Cancel closes the window and sends nothing', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    await page.selectOption('#notify', '10');
    await page.click('#cancel');
    await settle(page);
    assert.deepEqual(await windowOps(page), ['close']);
    assert.deepEqual(await invocations(page, 'save_settings'), []);
  });
});

describe('sections', () => {
  const focused = (page) => page.evaluate(() => document.activeElement?.id ?? null);

  it('"focus-section" with "city" scrolls to the city and focuses the search; others are ignored', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    assert.notEqual(await focused(page), 'q');
    await page.focus('#autoupdate');
    await emit(page, 'focus-section', 'calc');
    await emit(page, 'focus-section', '');
    assert.equal(await focused(page), 'autoupdate');
    await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
    await emit(page, 'focus-section', 'city');
    assert.equal(await focused(page), 'q');
    const top = await page.$eval('#sec-city', (s) => s.getBoundingClientRect().top);
    assert.ok(Math.abs(top) < 2, `city section at ${top}`);
  });

  const starts = [
    { name: 'the fragment #city focuses the search', hash: '#city', settings: {}, want: 'q' },
    { name: 'a first start focuses the search', hash: '', settings: FIRST_START, want: 'q' },
    { name: 'another fragment does not', hash: '#calc', settings: {}, want: null },
  ];
  for (const c of starts) {
    it(c.name, async (t) => {
      const { page, close } = await openSetup(env, { hash: c.hash, settings: c.settings });
      t.after(close);
      const id = await focused(page);
      assert.equal(id === 'q' ? 'q' : null, c.want);
    });
  }
});

describe('start failures', () => {
  it('a failed app_info leaves the version empty', async (t) => {
    const { page, close } = await openSetup(env, { info: new Error('gone') });
    t.after(close);
    assert.equal(await text(page, '#ver'), 'Version ');
  });

  const failures = [
    { name: 'unreadable settings', answers: { ...setupAnswers(), get_settings: { error: 'no state' } }, want: 'Peloryn could not start: no state' },
    { name: 'no bridge', bridge: false, want: 'Peloryn could not start: the page bridge is not available' },
  ];
  for (const c of failures) {
    it(`${c.name} shows the start failure first in the page`, async (t) => {
      const { page, close } = await openSetup(env, { answers: c.answers, bridge: c.bridge, wait: 'failed' });
      t.after(close);
      const note = await page.$eval('body > p:first-child', (p) => {
        const s = getComputedStyle(p);
        return [p.textContent, s.backgroundColor, s.color, s.fontSize, s.margin, s.padding, s.borderRadius];
      });
      assert.deepEqual(note, [c.want, 'rgb(138, 28, 28)', 'rgb(255, 255, 255)', '14px', '12px', '10px', '6px']);
      assert.equal(await page.locator('header.top').count(), 1);
    });
  }

  it('a string table that does not parse fails the start; a missing one falls back to English', async (t) => {
    const server = await startServer({ extra: { '/i18n/sv.json': '{"lang": ' }, missing: ['/i18n/da.json'] });
    t.after(() => server.close());
    const opened = await openPage(env.browser, server, {
      pagePath: 'setup.html', now: '2025-03-14T09:00:00Z', label: 'setup', answers: setupAnswers(), waitFor: false,
    });
    t.after(() => opened.close());
    await waitUntil(opened.page, () => document.body.dataset.state === 'failed');
    assert.match(await text(opened.page, 'body > p:first-child'), /^Peloryn could not start: .*JSON/);
    const other = await startServer({ missing: ['/i18n/da.json'] });
    t.after(() => other.close());
    const fine = await openPage(env.browser, other, {
      pagePath: 'setup.html', now: '2025-03-14T09:00:00Z', label: 'setup', answers: setupAnswers(), waitFor: false,
    });
    t.after(() => fine.close());
    await waitUntil(fine.page, () => document.body.dataset.state === 'ready');
    assert.equal(await fine.page.$eval('#lang option[value="da"]', (o) => o.textContent), 'English');
  });
});
