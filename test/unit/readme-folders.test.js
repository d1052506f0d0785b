// The README's map of the folders names every folder of the tree it maps
// (the top folders, desktop/src and shell/src) and nothing else.
import { it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../..', import.meta.url));

// The folders that hold files under version control, one level below `base`.
function trackedFolders(base) {
  const files = execFileSync('git', ['ls-files', '--', base || '.'], { cwd: root, encoding: 'utf8' });
  const prefix = base ? `${base}/` : '';
  const folders = new Set();
  for (const file of files.split('\n')) {
    const rest = file.slice(prefix.length).split('/');
    if (file.startsWith(prefix) && rest.length > 1) folders.add(rest[0]);
  }
  return [...folders].sort();
}

// The entries "- `name/`: ..." of the README's part on `heading`, up to the
// next part or the next sentence that opens a list.
function mappedFolders(text, heading) {
  const start = text.indexOf(heading);
  assert.notEqual(start, -1, heading);
  const rest = text.slice(start + heading.length);
  const end = rest.search(/\n(?:## |In `)/);
  const part = end === -1 ? rest : rest.slice(0, end);
  return [...part.matchAll(/^- `([^`]+)\/`/gm)].map((m) => m[1]).sort();
}

it('maps every folder of the tree, each once', () => {
  const readme = readFileSync(`${root}/README.md`, 'utf8');
  const cases = [
    { folder: '', heading: '## The folders' },
    { folder: 'desktop/src', heading: 'In `desktop/src/`' },
    { folder: 'shell/src', heading: 'In `shell/src/`' },
  ];
  for (const { folder, heading } of cases) {
    assert.deepEqual(mappedFolders(readme, heading), trackedFolders(folder), heading);
  }
});
