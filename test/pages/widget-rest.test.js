// The widget at rest draws only what changes: the progress bar moves (and
// runs its transition) only when its end moves by a whole device pixel, and
// between the ticks nothing animates, with or without the clock.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startEnvironment, openWidget } from './widget-support.js';

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

// Counts the writes of the bar's width from now on, and ends the
// transitions of the page's start.
function watchBar(page) {
  return page.evaluate(() => {
    for (const animation of document.getAnimations()) animation.finish();
    const bar = document.getElementById('progress');
    globalThis.__bar = { writes: [], running: 0 };
    new MutationObserver(() => globalThis.__bar.writes.push(bar.style.width))
      .observe(bar, { attributes: true, attributeFilter: ['style'] });
  });
}

// Runs the page clock a second at a time, noting after each tick whether
// anything was animating.
async function runSeconds(page, seconds) {
  for (let i = 0; i < seconds; i += 1) {
    await page.clock.runFor(1000);
    await page.evaluate(() => {
      const running = document.getAnimations().filter((a) => a.playState === 'running');
      if (running.length > 0) globalThis.__bar.running += 1;
      for (const animation of running) animation.finish();
    });
  }
  return page.evaluate(() => globalThis.__bar);
}

describe('the progress bar', () => {
  // From Dhuhr (12:20) to Asr (15:45) the 244 px track fills by one CSS
  // pixel every 50.4 s.
  const cases = [
    { name: 'stays while its end moves by less than a device pixel', scale: 1, seconds: 45, writes: 0 },
    { name: 'moves once its end has moved by a device pixel', scale: 1, seconds: 60, writes: 1 },
    { name: 'moves by device pixels on a denser screen', scale: 2, seconds: 60, writes: 2 },
  ];
  for (const c of cases) {
    it(c.name, async (t) => {
      const { page, close } = await openWidget(env, {
        date: '2025-03-14', time: '12:20:05', deviceScaleFactor: c.scale, settings: { clock: false },
      });
      t.after(close);
      await watchBar(page);
      const seen = await runSeconds(page, c.seconds);
      assert.equal(seen.writes.length, c.writes, seen.writes.join());
      // Each write shows the share of its own instant, and only a write starts the transition.
      assert.equal(seen.running, c.writes);
      const track = await page.locator('.progress').evaluate((n) => n.getBoundingClientRect().width);
      for (const [i, width] of seen.writes.entries()) {
        const px = (Number.parseFloat(width) / 100) * track * c.scale;
        const previous = i === 0 ? (5 / 12300) * track * c.scale : (Number.parseFloat(seen.writes[i - 1]) / 100) * track * c.scale;
        assert.ok(px - previous > 0.97 && px - previous < 1.08, `${width}: a step of ${px - previous} device pixels`);
      }
    });
  }
});

describe('between the ticks', () => {
  for (const clock of [false, true]) {
    it(`nothing animates ${clock ? 'with' : 'without'} the clock`, async (t) => {
      const { page, close } = await openWidget(env, {
        date: '2025-03-14', time: '16:20:37', settings: { clock, expanded: true },
      });
      t.after(close);
      await watchBar(page);
      const seen = await runSeconds(page, 20);
      assert.deepEqual([seen.running, seen.writes.length], [0, 0]);
      if (clock) {
        const second = await page.locator('[data-hand="s"]').getAttribute('transform');
        assert.equal(second, 'rotate(342.00 100 100)');  // 16:20:57
      }
    });
  }
});
