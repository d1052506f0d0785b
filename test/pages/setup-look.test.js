// The settings page's look in a real browser: colours by role in light and
// dark (the system preference only), faces, the header band, segmented bars,
// the chosen city, the result list, the footer bar, and the screenshots
// saved under build/page-screenshots/.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir } from 'node:fs/promises';
import path from 'node:path';
import { SCREENSHOT_DIR } from './harness/index.js';
import {
  startEnvironment, openSetup, preview, FIRST_START, INDEX, row, type, settle,
} from './setup-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

const hex = (value) => {
  const [r, g, b] = value.match(/\d+(\.\d+)?/g).map(Number);
  return `#${[r, g, b].map((n) => n.toString(16).padStart(2, '0').toUpperCase()).join('')}`;
};

// The colour of each role, read from elements that wear it.
const roles = (page) => page.evaluate(() => {
  const style = (selector) => getComputedStyle(document.querySelector(selector));
  document.getElementById('q').focus();
  return {
    background: style('body').backgroundColor,
    surface: style('.bar').backgroundColor,
    text: style('body').color,
    muted: style('.hint').color,
    line: style('main > section').borderBottomColor,
    focus: style('#q').outlineColor,
    night: style('.top').backgroundColor,
    gold: style('#chosen').borderInlineStartColor,
    brightGold: style('.mark').stroke,
    checked: style('.seg input:checked + span').backgroundColor,
  };
});

async function saveShot(page, name) {
  await mkdir(SCREENSHOT_DIR, { recursive: true });
  await page.evaluate(() => document.fonts.ready.then(() => null));
  await page.screenshot({ path: path.join(SCREENSHOT_DIR, `${name}.png`) });
}

describe('colours', () => {
  const light = {
    background: '#F5F7F2', surface: '#FFFFFF', text: '#16261F', muted: '#4B5E55', line: '#D6DED3',
    focus: '#1D6B50', night: '#0E3B2E', gold: '#B8892B', brightGold: '#E4C36A', checked: '#0E3B2E',
  };
  const dark = {
    background: '#0B2E24', surface: '#0E3B2E', text: '#F2F5EF', muted: '#B6C9BF', line: '#2A5A4A',
    focus: '#7FD1AB', night: '#0E3B2E', gold: '#B8892B', brightGold: '#E4C36A', checked: '#1D6B50',
  };
  const cases = [
    { scheme: 'light', theme: 'auto', want: light },
    { scheme: 'dark', theme: 'auto', want: dark },
    { scheme: 'light', theme: 'dark', want: light },
    { scheme: 'dark', theme: 'light', want: dark },
  ];
  for (const c of cases) {
    it(`the system's ${c.scheme} preference with the widget's theme ${c.theme}`, async (t) => {
      const { page, close } = await openSetup(env, { colorScheme: c.scheme, settings: { theme: c.theme } });
      t.after(close);
      const shown = Object.fromEntries(Object.entries(await roles(page)).map(([k, v]) => [k, hex(v)]));
      assert.deepEqual(shown, c.want);
    });
  }

  // A drop-down drawn by the platform keeps its own grey whatever the page
  // says: the lists are drawn by the page, in its surface and text colours.
  for (const [scheme, want] of [['light', light], ['dark', dark]]) {
    it(`the drop-down lists wear the page's colours in ${scheme}`, async (t) => {
      const { page, close } = await openSetup(env, { colorScheme: scheme });
      t.after(close);
      const lists = await page.evaluate(() => [...document.querySelectorAll('select')].map((select) => {
        const own = getComputedStyle(select);
        const options = [...select.options].map((option) => getComputedStyle(option));
        return {
          id: select.id,
          appearance: own.appearance,
          colours: [own.backgroundColor, own.color],
          options: [...new Set(options.map((o) => `${o.backgroundColor}|${o.color}`))],
        };
      }));
      assert.ok(lists.length >= 2, JSON.stringify(lists));
      for (const list of lists) {
        assert.equal(list.appearance, 'none', list.id);
        assert.deepEqual(list.colours.map(hex), [want.surface, want.text], list.id);
        assert.deepEqual(list.options.map((o) => o.split('|').map(hex)), [[want.surface, want.text]], list.id);
      }
    });
  }
});

describe('faces and parts', () => {
  const faces = [
    { lang: 'en', text: 'Source Sans 3', display: 'Marcellus' },
    { lang: 'ar', text: 'Noto Naskh Arabic', display: 'Noto Naskh Arabic' },
    { lang: 'ur', text: 'Noto Naskh Arabic', display: 'Noto Naskh Arabic' },
  ];
  for (const c of faces) {
    it(`the faces of ${c.lang}`, async (t) => {
      const { page, close } = await openSetup(env, { settings: { lang: c.lang } });
      t.after(close);
      const shown = await page.evaluate(() => ({
        body: getComputedStyle(document.body).font,
        weight: getComputedStyle(document.body).fontWeight,
        heading: getComputedStyle(document.querySelector('.top h1')).fontFamily,
        select: getComputedStyle(document.getElementById('lang')).fontFamily,
      }));
      assert.match(shown.body, new RegExp(`^15px / 21\\.75px "?${c.text}"?,`));
      assert.equal(shown.weight, '400');
      // The engine quotes only family names that need it.
      assert.match(shown.heading, new RegExp(`^"?${c.display}"?,`));
      assert.match(shown.select, new RegExp(`^"?${c.text}"?,`));
    });
  }

  it('the header band, the segmented bars and the empty status line', async (t) => {
    const { page, close } = await openSetup(env, { previews: [preview(INDEX[0], { calc: { jafariaOffered: false } })] });
    t.after(close);
    const shown = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      const mark = document.querySelector('.mark').getBoundingClientRect();
      return {
        padding: style('.top').padding,
        heading: style('.top h1').fontSize,
        mark: [mark.width, mark.height, style('.mark').strokeWidth, style('.mark').strokeLinejoin],
        seg: [style('.seg').borderTopWidth, style('.seg').borderRadius],
        radio: style('.seg input').opacity,
        checked: [style('.seg input:checked + span').color, style('.seg input:checked + span').fontWeight],
        disabled: [style('#shia + span').opacity, style('#shia + span').cursor],
        status: document.getElementById('detect-status').getBoundingClientRect().height,
        field: [style('#q').padding, style('#q').borderTopWidth, style('#q').borderRadius],
        fills: document.getElementById('lang').getBoundingClientRect().width
          === document.querySelector('main > section').getBoundingClientRect().width,
      };
    });
    assert.deepEqual(shown, {
      padding: '18px 22px 14px',
      heading: '24px',
      mark: [34, 34, '1.6px', 'round'],
      seg: ['1px', '8px'],
      radio: '0',
      checked: ['rgb(255, 255, 255)', '700'],
      disabled: ['0.45', 'not-allowed'],
      status: 0,
      field: ['8px 10px', '1px', '6px'],
      fills: true,
    });
  });

  const sides = [
    { lang: 'en', side: 'borderLeftWidth' },
    { lang: 'ar', side: 'borderRightWidth' },
  ];
  for (const c of sides) {
    it(`the chosen city's gold edge sits on the inline start (${c.lang})`, async (t) => {
      const { page, close } = await openSetup(env, { settings: { lang: c.lang } });
      t.after(close);
      assert.equal(await page.$eval('#chosen', (n, side) => getComputedStyle(n)[side], c.side), '3px');
      assert.equal(await page.$eval('#chosen b', (n) => getComputedStyle(n).fontWeight), '700');
    });
  }

  it('the result list scrolls beyond 260 px', async (t) => {
    const tall = Array.from({ length: 8 }, (_, i) => row(`Stadt ${i}`, 'Ein sehr langer Landesteil mit vielen Wörtern darin', `/x/s${i}/`, 0, 0));
    const { page, close } = await openSetup(env, { index: tall, viewport: { width: 400, height: 720 } });
    t.after(close);
    await type(page, 'stadt');
    const box = await page.$eval('#results', (n) => [n.clientHeight, n.scrollHeight, getComputedStyle(n).overflowY]);
    assert.ok(box[0] <= 260 && box[1] > box[0], `list ${box}`);
    assert.equal(box[2], 'auto');
  });

  const sizes = [{ width: 460, height: 720 }, { width: 400, height: 520 }];
  for (const viewport of sizes) {
    it(`the footer bar never covers the last controls (${viewport.width} × ${viewport.height})`, async (t) => {
      const { page, close } = await openSetup(env, { viewport });
      t.after(close);
      await page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
      const shown = await page.evaluate(() => {
        const bar = document.querySelector('.bar').getBoundingClientRect();
        return {
          barBottom: bar.bottom,
          barTop: bar.top,
          credits: document.getElementById('credits').getBoundingClientRect().bottom,
          last: document.getElementById('autoupdate').getBoundingClientRect().bottom,
        };
      });
      assert.equal(shown.barBottom, viewport.height);
      assert.ok(shown.credits <= shown.barTop && shown.last <= shown.barTop, JSON.stringify(shown));
    });
  }
});

describe('screenshots', () => {
  it('first start without a city', async (t) => {
    const { page, close } = await openSetup(env, { settings: FIRST_START });
    t.after(close);
    await saveShot(page, 'setup-first-start');
  });

  it('with a city and the search list open', async (t) => {
    const { page, close } = await openSetup(env, { index: [...INDEX, row('Bergheim', 'Nordrhein-Westfalen', '/de/bergheim/', 50.9, 6.6), row('Bernau', 'Brandenburg', '/de/bernau/', 52.68, 13.59)] });
    t.after(close);
    await type(page, 'ber');
    await page.hover('#results li:nth-child(2)');
    await saveShot(page, 'setup-search');
  });

  it('Arabic, right to left', async (t) => {
    const arabic = preview(INDEX[0], { name: 'كراتشي', region: 'السند', countryName: 'باكستان' });
    const { page, close } = await openSetup(env, { settings: { lang: 'ar' }, previews: [arabic] });
    t.after(close);
    await settle(page);
    await saveShot(page, 'setup-arabic');
  });

  it('dark', async (t) => {
    const { page, close } = await openSetup(env, { colorScheme: 'dark' });
    t.after(close);
    await page.evaluate(() => window.scrollTo(0, 380));
    await saveShot(page, 'setup-dark');
  });
});
