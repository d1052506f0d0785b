// The widget's look in a real browser: computed styles of the themes, modes,
// sizes and right-to-left languages, the served policy, and screenshots
// (build/page-screenshots/) checked for nothing cut off or overlapping.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { SRC_ROOT, calls, screenshot, waitUntil } from './harness/index.js';
import { startEnvironment, openWidget } from './widget-support.js';

const DAY = { date: '2025-03-14', time: '09:00' };
const LIGHT_GOLD_INK = 'rgb(122, 90, 18)';
const GOLD = 'rgb(184, 137, 43)';
const BRIGHT_GOLD = 'rgb(228, 195, 106)';

// A page that tries an inline script, an inline handler and a fetch to
// another origin; a same-origin probe reports what the policy did.
const otherOrigin = { hits: 0 };
let other;
const probeScript = (url) => `
document.addEventListener('securitypolicyviolation', (e) => {
  __PELORYN__.invoke('violation', { directive: e.effectiveDirective }).catch(() => {});
});
fetch(${JSON.stringify(url)}).then(
  () => __PELORYN__.invoke('probe', { fetched: true }),
  () => __PELORYN__.invoke('probe', { fetched: false })).catch(() => {});
`;
const probePage = () => readFileSync(path.join(SRC_ROOT, 'index.html'), 'utf8')
  .replace('</head>', '<script src="csp-probe.js"></script>\n'
    + '<script>__PELORYN__.invoke("inline_ran");</script>\n</head>')
  .replace('</body>', '<img alt="" src="data:image/gif;base64,R0lGODlhAQABAAAAACw=" '
    + 'onerror="__PELORYN__.invoke(\'handler_ran\')" onload="__PELORYN__.invoke(\'handler_ran\')">\n</body>');

let env;
before(async () => {
  other = http.createServer((req, res) => { otherOrigin.hits += 1; res.end('{}'); });
  await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${other.address().port}/api/times`;
  env = await startEnvironment({ '/csp-probe.js': probeScript(url), '/csp-probe.html': probePage() });
});
after(async () => {
  await env.close();
  await new Promise((resolve) => other.close(resolve));
});

function styles(page) {
  return page.evaluate(() => {
    // Transitions run in real time; the values asked for are their ends.
    for (const animation of document.getAnimations()) animation.finish();
    const css = (selector, ...props) => {
      const node = document.querySelector(selector);
      const s = getComputedStyle(node);
      return Object.fromEntries(props.map((p) => [p, s[p]]));
    };
    const box = (selector) => {
      const r = document.querySelector(selector).getBoundingClientRect();
      return { left: r.left, right: r.right, width: r.width, height: r.height };
    };
    return {
      card: {
        ...css('#card', 'backgroundColor', 'backgroundImage', 'borderTopLeftRadius', 'boxShadow', 'transitionDuration'),
        width: box('#card').width,
      },
      sheen: getComputedStyle(document.getElementById('card'), '::before').transitionDuration,
      body: css('body', 'fontSize', 'fontFamily', 'lineHeight'),
      dial: box('#dial'),
      nextName: css('#next-name', 'color').color,
      nextTime: css('#next-time', 'color', 'direction', 'unicodeBidi', 'fontFamily'),
    };
  });
}

describe('computed styles', () => {
  const cases = [
    { name: 'solid light', settings: { clock: false, theme: 'light' }, info: { vibrancy: false },
      check: (s) => assert.equal(s.card.backgroundColor, 'rgb(238, 242, 236)') },
    { name: 'solid dark', settings: { clock: false, theme: 'dark' }, info: { vibrancy: false },
      check: (s) => assert.equal(s.card.backgroundColor, 'rgb(14, 59, 46)') },
    { name: 'solid "auto" under a dark system', settings: { clock: false, theme: 'auto' }, info: { vibrancy: false },
      colorScheme: 'dark', check: (s) => assert.equal(s.card.backgroundColor, 'rgb(14, 59, 46)') },
    { name: 'solid "light" ignores a dark system', settings: { clock: false, theme: 'light' }, info: { vibrancy: false },
      colorScheme: 'dark', check: (s) => assert.equal(s.card.backgroundColor, 'rgb(238, 242, 236)') },
    { name: 'glass: translucent gradient, 8 px corners', settings: { clock: false, theme: 'light' },
      check: (s) => {
        assert.equal(s.card.backgroundColor, 'rgba(0, 0, 0, 0)');
        assert.match(s.card.backgroundImage, /linear-gradient\(160deg, rgba\(255, 255, 255, 0\.42\), rgba\(255, 255, 255, 0\.16\)\)/);
        assert.equal(s.card.borderTopLeftRadius, '8px');
        assert.doesNotMatch(s.card.boxShadow, /0px 8px 22px/);
      } },
    { name: 'floating: opaque glass, 12 px corners, outer shadows', settings: { clock: true, theme: 'light' },
      check: (s) => {
        assert.equal(s.card.borderTopLeftRadius, '12px');
        assert.match(s.card.backgroundImage, /rgba\(252, 253, 250, 0\.86\), rgba\(236, 242, 236, 0\.76\)/);
        assert.match(s.card.boxShadow, /rgba\(0, 0, 0, 0\.28\) 0px 8px 22px 0px/);
      } },
    { name: 'small: 272 px card, 14 px text, 150 px dial', settings: { clock: true },
      check: (s) => {
        assert.equal(s.card.width, 272);
        assert.equal(s.body.fontSize, '14px');
        assert.deepEqual([s.dial.width, s.dial.height], [150, 150]);
      } },
    { name: 'medium: 312 px card, 16 px text, 172 px dial', settings: { clock: true, size: 'medium' },
      check: (s) => {
        assert.equal(s.card.width, 312);
        assert.equal(s.body.fontSize, '16px');
        assert.deepEqual([s.dial.width, s.dial.height], [172, 172]);
      } },
    { name: 'gold ink on the next prayer in light', settings: { theme: 'light' },
      check: (s) => assert.deepEqual([s.nextName, s.nextTime.color], [LIGHT_GOLD_INK, LIGHT_GOLD_INK]) },
    { name: 'bright gold on the next prayer in dark', settings: { theme: 'dark' },
      check: (s) => assert.deepEqual([s.nextName, s.nextTime.color], [BRIGHT_GOLD, BRIGHT_GOLD]) },
    { name: 'reduced motion: the card and the sheen change at once', settings: {}, reducedMotion: 'reduce',
      check: (s) => assert.deepEqual([s.card.transitionDuration, s.sheen], ['0s', '0s']) },
    { name: 'Latin text and display fonts', settings: {},
      check: (s) => {
        assert.match(s.body.fontFamily, /^"Source Sans 3"/);
        assert.match(s.nextTime.fontFamily, /^Marcellus/);
      } },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, {
        ...DAY, settings: c.settings, info: c.info, colorScheme: c.colorScheme, reducedMotion: c.reducedMotion,
      });
      t.after(close);
      c.check(await styles(page));
    });
  }

  const rtl = [
    { lang: 'ar', hour12: null },
    { lang: 'ur', hour12: null },
  ];
  for (const c of rtl) {
    it(`${c.lang}: Noto Naskh Arabic, mirrored rows, times left to right`, async (context) => {
      const { page, close } = await openWidget(env, {
        ...DAY, settings: { lang: c.lang, expanded: true, theme: 'light' },
      });
      context.after(close);
      const s = await styles(page);
      assert.match(s.body.fontFamily, /^"Noto Naskh Arabic"/);
      assert.match(s.nextTime.fontFamily, /^"Noto Naskh Arabic"/);
      assert.deepEqual([s.nextTime.direction, s.nextTime.unicodeBidi], ['ltr', 'isolate']);
      const row = await page.evaluate(() => {
        const li = document.querySelector('#times li.is-current');
        const cs = getComputedStyle(li);
        const rect = (sel) => li.querySelector(sel).getBoundingClientRect();
        const t = li.querySelector('.t');
        return {
          dir: document.documentElement.dir,
          key: li.dataset.key,
          right: [cs.borderRightWidth, cs.borderRightColor],
          left: cs.borderLeftWidth,
          nameRightOfTime: rect('.name').left >= rect('.t').right - 0.5,
          t: [getComputedStyle(t).direction, getComputedStyle(t).unicodeBidi],
          count: getComputedStyle(document.querySelector('#count b')).direction,
        };
      });
      assert.deepEqual(row, {
        dir: 'rtl', key: 'fajr', right: ['3px', GOLD], left: '0px', nameRightOfTime: true,
        t: ['ltr', 'isolate'], count: 'ltr',
      });
    });
  }
});

describe('content security policy', () => {
  it('blocks an inline script, an inline handler and a fetch to another origin', async (t) => {
    const { page, close } = await openWidget(env, { ...DAY, pagePath: 'csp-probe.html' });
    t.after(close);
    await waitUntil(page, () => globalThis.__PELORYN_TEST__.calls().some((c) => c.command === 'probe'));
    const all = (await calls(page)).filter((c) => c.kind === 'invoke');
    const names = all.map((c) => c.command);
    assert.ok(!names.includes('inline_ran'), 'the inline script ran');
    assert.ok(!names.includes('handler_ran'), 'the inline handler ran');
    assert.deepEqual(all.find((c) => c.command === 'probe').args, { fetched: false });
    assert.equal(otherOrigin.hits, 0);
    const directives = new Set(all.filter((c) => c.command === 'violation').map((c) => c.args.directive));
    assert.ok(directives.has('script-src-elem') && directives.has('connect-src'), [...directives].join());
    // The page's own scripts still ran under the same policy.
    assert.equal(await page.locator('#card').getAttribute('data-state'), 'ready');
  });
});

// The card as a person sees it over a desktop-like backdrop.
const BACKDROP = 'html { background: linear-gradient(135deg, #2d5f7a 0%, #6b8f71 45%, #c7925b 100%) !important; }';

async function layoutFaults(page) {
  return page.evaluate(() => {
    const faults = [];
    const rect = (n) => n.getBoundingClientRect();
    const visible = (n) => n && n.getClientRects().length > 0;
    const card = document.getElementById('card');
    const cardBox = rect(card);
    for (const n of card.querySelectorAll('p, li, button, span, b, footer')) {
      if (!visible(n)) continue;
      const r = rect(n);
      if (r.left < cardBox.left - 0.5 || r.right > cardBox.right + 0.5 || r.bottom > cardBox.bottom + 0.5) {
        faults.push(`${n.id || n.className || n.tagName} outside the card`);
      }
    }
    const pairs = [['#next-time', '#count'], ['#next-label', '#city'], ['#open-site', '#calc'], ['#calc', '#open-settings']];
    for (const [a, b] of pairs) {
      const na = document.querySelector(a);
      const nb = document.querySelector(b);
      if (!visible(na) || !visible(nb)) continue;
      const ra = rect(na);
      const rb = rect(nb);
      const overlap = ra.left < rb.right - 0.5 && rb.left < ra.right - 0.5 && ra.top < rb.bottom - 0.5 && rb.top < ra.bottom - 0.5;
      if (overlap) faults.push(`${a} overlaps ${b}`);
    }
    const stack = rect(document.getElementById('stack'));
    const clock = document.getElementById('clock');
    if (visible(clock) && rect(clock).bottom > cardBox.top) faults.push('the clock overlaps the card');
    if (stack.right > window.innerWidth || stack.bottom > window.innerHeight) faults.push('the stack is cut off');
    return faults;
  });
}

describe('screenshots', () => {
  const shots = [
    { name: 'compact', settings: { clock: false } },
    { name: 'expanded', settings: { clock: false, expanded: true } },
    { name: 'empty', settings: { clock: false, city: null }, months: [] },
    { name: 'dark', settings: { theme: 'dark', expanded: true } },
    { name: 'medium-clock', settings: { size: 'medium', expanded: true } },
    { name: 'solid', settings: { clock: false, expanded: true }, info: { vibrancy: false } },
    { name: 'arabic', settings: { lang: 'ar', expanded: true } },
    { name: 'urdu', settings: { lang: 'ur', expanded: true, clock: false } },
  ];
  for (const c of shots) {
    it(`${c.name}: nothing cut off or overlapping`, async (context) => {
      const { page, close } = await openWidget(env, {
        date: '2025-03-14', time: '16:20', settings: c.settings, info: c.info, months: c.months,
      });
      context.after(close);
      await page.addStyleTag({ content: BACKDROP });
      assert.deepEqual(await layoutFaults(page), []);
      await screenshot(page, c.name, '#stack');
      const gold = await page.evaluate(() => [...document.querySelectorAll('#card *')]
        .filter((n) => n.getClientRects().length > 0 && n.children.length === 0)
        .filter((n) => ['rgb(122, 90, 18)', 'rgb(228, 195, 106)'].includes(getComputedStyle(n).color))
        .map((n) => n.id || n.className));
      // Gold text only on the next prayer, the current row and the occasion line's major events.
      for (const g of gold) assert.ok(['next-name', 'next-time', 'name', 't'].includes(g), `gold on ${g}`);
    });
  }
});
