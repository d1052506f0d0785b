// What the settings page saves when the settings change elsewhere while it
// is open (the tray, the widget), and a save that the native side refuses.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { calls, emit, setAnswer, settingsFor } from './harness/index.js';
import { startEnvironment, openSetup, setupAnswers, lastArgs, settle } from './setup-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

async function savedDraft(page) {
  await page.click('#save');
  await settle(page);
  return (await lastArgs(page, 'save_settings'))?.settings;
}

const windowOps = async (page) => (await calls(page)).filter((c) => c.kind === 'window').map((c) => c.op);
const value = (page, id) => page.$eval(`#${id}`, (node) => node.value);
const checkedValue = (page, name) => page.$eval(`input[name="${name}"]:checked`, (r) => r.value);
const ticked = (page, id) => page.$eval(`#${id}`, (box) => box.checked);
const prayerBoxes = (page) => page.$$eval('#prayers input', (boxes) => boxes.filter((b) => b.checked).map((b) => b.value));

describe('settings changed elsewhere while the page is open', () => {
  const elsewhere = settingsFor({
    notify: 15, sound: 'off', adhan: false, size: 'medium', theme: 'light', jumuah: false,
    prayers: ['fajr', 'isha'], hour12: true, expanded: true, pos: [640, 200],
  });

  it('the controls the user has not touched follow, and Save keeps what came', async (t) => {
    const { page, close, errors } = await openSetup(env);
    t.after(close);
    assert.equal(await emit(page, 'settings-changed', elsewhere), 1);
    await settle(page);
    assert.equal(await value(page, 'notify'), '15');
    assert.equal(await value(page, 'sound'), 'off');
    assert.equal(await checkedValue(page, 'size'), 'medium');
    assert.equal(await checkedValue(page, 'theme'), 'light');
    assert.equal(await checkedValue(page, 'clock'), '12');
    assert.equal(await ticked(page, 'jumuah'), false);
    assert.deepEqual(await prayerBoxes(page), ['fajr', 'isha']);
    assert.deepEqual(await savedDraft(page), elsewhere);
    assert.deepEqual(errors, []);
  });

  const touched = [
    { name: 'a reminder', touch: (page) => page.selectOption('#notify', '10'), field: 'notify', mine: 10, check: async (page) => assert.equal(await value(page, 'notify'), '10') },
    { name: 'a sound', touch: (page) => page.selectOption('#sound', 'adhan'), field: 'sound', mine: 'adhan', check: async (page) => assert.equal(await value(page, 'sound'), 'adhan') },
    { name: 'a size', touch: (page) => page.click('input[name="size"][value="small"] + span'), field: 'size', mine: 'small', check: async (page) => assert.equal(await checkedValue(page, 'size'), 'small'), retouch: true },
    { name: 'a tick box', touch: (page) => page.uncheck('#jumuah').then(() => page.check('#jumuah')), field: 'jumuah', mine: true, check: async (page) => assert.equal(await ticked(page, 'jumuah'), true) },
  ];
  for (const c of touched) {
    it(`${c.name} the user chose here stays the user's; the rest follows`, async (t) => {
      const { page, close } = await openSetup(env);
      t.after(close);
      // Choosing what is already shown is a choice too: pick another first.
      if (c.retouch) await page.click('input[name="size"][value="medium"] + span');
      await c.touch(page);
      await emit(page, 'settings-changed', elsewhere);
      await settle(page);
      await c.check(page);
      assert.deepEqual(await savedDraft(page), { ...elsewhere, [c.field]: c.mine });
    });
  }

  it('a new language from elsewhere renames the page when the user kept the language', async (t) => {
    const { page, close } = await openSetup(env);
    t.after(close);
    await emit(page, 'settings-changed', settingsFor({ lang: 'de' }));
    await settle(page);
    assert.equal(await page.$eval('html', (root) => root.lang), 'de');
    assert.equal(await value(page, 'lang'), 'de');
    assert.equal((await savedDraft(page)).lang, 'de');
  });
});

describe('a save that cannot be written', () => {
  // The note with the answer's text, and whether the bar, grown by it,
  // still leaves the page's last lines clear once scrolled to the end.
  const note = (page) => page.evaluate(() => {
    window.scrollTo(0, document.body.scrollHeight);
    const shown = document.getElementById('save-failed');
    const bar = document.querySelector('.bar').getBoundingClientRect();
    return {
      text: shown.hidden ? null : shown.textContent,
      clear: document.getElementById('credits').getBoundingClientRect().bottom <= bar.top,
    };
  });

  it('tells why and that the change lasts until a restart, keeps the draft, and a later save closes the window', async (t) => {
    const answers = setupAnswers();
    const refusal = 'could not write /home/user/.config/com.peloryn.desktop/settings.json: No space left on device';
    answers.save_settings = { error: refusal };
    const { page, close, errors } = await openSetup(env, { answers });
    t.after(close);
    assert.deepEqual(await note(page), { text: null, clear: true });
    await page.selectOption('#notify', '10');
    const first = await savedDraft(page);
    assert.equal(first.notify, 10);
    assert.deepEqual(await windowOps(page), []);
    assert.deepEqual(await note(page), {
      text: `Not saved to disk: ${refusal}. The change lasts only until Peloryn restarts.`,
      clear: true,
    });
    assert.equal(await page.getAttribute('#save-failed', 'role'), 'alert');
    assert.equal(await page.locator('#save').isDisabled(), false);
    assert.equal(await value(page, 'notify'), '10');
    assert.deepEqual(errors, []);

    await setAnswer(page, 'save_settings', { value: null });
    assert.deepEqual(await savedDraft(page), first);
    assert.deepEqual(await windowOps(page), ['close']);
    assert.equal((await note(page)).text, null);
  });
});
