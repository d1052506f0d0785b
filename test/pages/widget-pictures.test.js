// The widget's pictures at fixed instants, pixel for pixel against the
// reference pictures in test/pages/pictures/: work that makes the page
// cheaper to draw must not change what it draws. Transitions are taken at
// their end, since they run in real time.
//   PELORYN_WRITE_PICTURES=1 node --test test/pages/widget-pictures.test.js
// writes the references anew (only for a change of look that is meant).
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { REPO_ROOT, SCREENSHOT_DIR } from './harness/index.js';
import { startEnvironment, openWidget } from './widget-support.js';

const REFERENCES = path.join(REPO_ROOT, 'test/pages/pictures');
const WRITE = process.env.PELORYN_WRITE_PICTURES === '1';
const BACKDROP = 'html { background: linear-gradient(135deg, #2d5f7a 0%, #6b8f71 45%, #c7925b 100%) !important; }';
const MARGIN = 16;  // room for the card's and the dial's outer shadows

let env;
before(async () => { env = await startEnvironment(); });
after(async () => { await env.close(); });

async function picture(page) {
  await page.addStyleTag({ content: BACKDROP });
  await page.evaluate(() => { for (const animation of document.getAnimations()) animation.finish(); });
  const box = await page.locator('#stack').boundingBox();
  const clip = {
    x: Math.max(0, box.x - MARGIN), y: Math.max(0, box.y - MARGIN),
    width: box.width + 2 * MARGIN, height: box.height + 2 * MARGIN,
  };
  return page.screenshot({ clip, animations: 'disabled', caret: 'hide' });
}

// The pixels of two pictures that differ by more than the browser's own
// run-to-run noise (a few anti-aliased edge pixels, a few levels apart),
// decoded by the browser itself.
const NOISE = 8;

async function differingPixels(context, a, b) {
  const page = await context.newPage();
  try {
    return await page.evaluate(async ([one, two, noise]) => {
      const pixels = async (base64) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const canvas = new OffscreenCanvas(image.width, image.height);
        const draw = canvas.getContext('2d');
        draw.drawImage(image, 0, 0);
        return { width: image.width, height: image.height, data: draw.getImageData(0, 0, image.width, image.height).data };
      };
      const [p, q] = await Promise.all([pixels(one), pixels(two)]);
      if (p.width !== q.width || p.height !== q.height) {
        return { size: `${p.width}x${p.height} against ${q.width}x${q.height}`, count: -1 };
      }
      let count = 0;
      let largest = 0;
      for (let i = 0; i < p.data.length; i += 4) {
        let delta = 0;
        for (let c = 0; c < 4; c += 1) delta = Math.max(delta, Math.abs(p.data[i + c] - q.data[i + c]));
        if (delta > noise) count += 1;
        largest = Math.max(largest, delta);
      }
      return { size: `${p.width}x${p.height}`, count, largest };
    }, [a.toString('base64'), b.toString('base64'), NOISE]);
  } finally {
    await page.close();
  }
}

const INSTANTS = [
  { date: '2025-03-14', time: '16:20:37' },  // between Asr and Maghrib
  { date: '2025-03-14', time: '03:05:12' },  // before Fajr: progress from last night's Isha
];
const LOOKS = [
  { name: 'compact', settings: { clock: false } },
  { name: 'expanded', settings: { clock: false, expanded: true } },
  { name: 'compact-clock', settings: { clock: true } },
  { name: 'expanded-clock', settings: { clock: true, expanded: true } },
];
const EXTRA = [
  { name: 'dark-medium-clock', settings: { theme: 'dark', size: 'medium', expanded: true }, ...INSTANTS[0] },
  { name: 'solid', settings: { clock: false, expanded: true }, info: { vibrancy: false }, ...INSTANTS[0] },
  { name: 'arabic-clock', settings: { lang: 'ar', expanded: true }, ...INSTANTS[0] },
];
const CASES = [
  ...INSTANTS.flatMap((instant) => LOOKS.map((look) => ({
    ...look, ...instant, name: `${look.name}-${instant.time.replaceAll(':', '')}`,
  }))),
  ...EXTRA.map((c) => ({ ...c, name: `${c.name}-${c.time.replaceAll(':', '')}` })),
];

describe('the widget draws the reference pictures', () => {
  for (const c of CASES) {
    it(c.name, async (t) => {
      const { page, context, close } = await openWidget(env, {
        date: c.date, time: c.time, settings: c.settings, info: c.info,
      });
      t.after(close);
      const shot = await picture(page);
      const reference = path.join(REFERENCES, `widget-${c.name}.png`);
      if (WRITE) {
        mkdirSync(REFERENCES, { recursive: true });
        writeFileSync(reference, shot);
        return;
      }
      mkdirSync(SCREENSHOT_DIR, { recursive: true });
      writeFileSync(path.join(SCREENSHOT_DIR, `picture-${c.name}.png`), shot);
      assert.ok(existsSync(reference), `no reference picture ${reference}`);
      const expected = readFileSync(reference);
      if (shot.equals(expected)) return;
      const diff = await differingPixels(context, shot, expected);
      assert.equal(diff.count, 0, `${diff.count} pixels differ by more than ${NOISE} (${diff.size}, at most ${diff.largest})`);
    });
  }
});
