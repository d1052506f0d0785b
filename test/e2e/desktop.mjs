// What the X display and the session bus tell about the program's windows
// and its notification-area menu.

import { run } from './session.mjs';

// The windows that `xdotool search` with `criteria` finds. Its walk of the
// window tree ends with BadWindow, and prints nothing, when a window goes
// away under it (a web process's, a tooltip's); such a walk is made again,
// and a search that never completes is an error, not "no window".
export function findWindows(criteria, env) {
  for (let walk = 1; walk <= 20; walk += 1) {
    const found = run('xdotool', ['search', ...criteria], { env });
    if (!found.err.includes('X Error')) return found.out.split('\n').filter(Boolean).map(Number);
  }
  throw new Error(`xdotool search ${criteria.join(' ')}: every walk of the window tree met a vanished window`);
}

// Visible top-level windows whose title is exactly `title`.
export function windowsTitled(title, env) {
  return findWindows(['--onlyvisible', '--name', `^${title}$`], env);
}

export function xprop(id, env) { return run('xprop', ['-id', String(id)], { env }).out; }

export function geometry(id, env) {
  const info = run('xwininfo', ['-id', String(id)], { env }).out;
  const value = (label) => Number(info.match(new RegExp(`${label}:\\s+(-?\\d+)`))?.[1]);
  return {
    x: value('Absolute upper-left X'), y: value('Absolute upper-left Y'),
    width: value('Width'), height: value('Height'),
    mapped: /Map State: IsViewable/.test(info),
  };
}

// The session-bus name owned by process `pid`.
export function busNameOf(pid, env) {
  const names = run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
    '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.ListNames'], { env }).out;
  for (const name of names.match(/':[0-9.]+'/g) ?? []) {
    const unique = name.slice(1, -1);
    const owner = run('gdbus', ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
      '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.GetConnectionUnixProcessID', unique], { env }).out;
    if (owner.includes(`(uint32 ${pid},)`)) return unique;
  }
  return null;
}

// The object path of the exported menu (the notification-area indicator
// publishes its menu over D-Bus whether or not a panel shows it).
export function menuPathOf(bus, env) {
  const tree = run('gdbus', ['introspect', '--session', '--dest', bus, '--object-path', '/', '--recurse'], { env }).out;
  let current = null;
  for (const line of tree.split('\n')) {
    const node = line.match(/^\s*node (\/\S*)/);
    if (node) current = node[1];
    if (line.includes('interface com.canonical.dbusmenu')) return current;
  }
  return null;
}

// Menu items by label: [{id, label, checked}], submenus flattened; `checked`
// is null for an item without a check mark.
export function menuItems(bus, menuPath, env) {
  const layout = run('gdbus', ['call', '--session', '--dest', bus, '--object-path', menuPath, '--method',
    'com.canonical.dbusmenu.GetLayout', '--', '0', '-1', '@as []'], { env }).out;
  const items = [];
  for (const match of layout.matchAll(/\((\d+), \{([^}]*)\}/g)) {
    const label = match[2].match(/'label': <'((?:[^'\\]|\\.)*)'>/);
    const toggle = match[2].match(/'toggle-state': <(-?\d+)>/);
    if (label) {
      items.push({ id: Number(match[1]), label: label[1].replace(/_/g, ''), checked: toggle ? toggle[1] === '1' : null });
    }
  }
  return items;
}

export function clickMenuItem(bus, menuPath, id, env) {
  return run('gdbus', ['call', '--session', '--dest', bus, '--object-path', menuPath, '--method',
    'com.canonical.dbusmenu.Event', String(id), 'clicked', '<0>', '0'], { env });
}
