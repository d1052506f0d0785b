// The classic 12-hour dial above the card: the city's time (not the
// machine's) and the prayers of the coming twelve hours on its rim. The face
// is drawn once; a tick turns three hands and redraws the marks only when
// the coming prayers or the next one change.

const SVG = 'http://www.w3.org/2000/svg';
const CENTRE = 100;
const MARK_RADIUS = 91;
const TWELVE_HOURS = 12 * 3600 * 1000;

function svgElement(name, attributes = {}) {
  const node = document.createElementNS(SVG, name);
  for (const [key, value] of Object.entries(attributes)) node.setAttribute(key, String(value));
  return node;
}

const round = (n) => Math.round(n * 1000) / 1000;

function pointAt(angle, radius) {
  const rad = ((angle - 90) * Math.PI) / 180;
  return [round(CENTRE + radius * Math.cos(rad)), round(CENTRE + radius * Math.sin(rad))];
}

function radial(angle, from, to, attributes) {
  const [x1, y1] = pointAt(angle, from);
  const [x2, y2] = pointAt(angle, to);
  return svgElement('line', { x1, y1, x2, y2, ...attributes });
}

// One formatter per zone for the life of the page: built on first use.
const timeFormatters = new Map();

function timeOfDay(ms, tz) {
  let formatter = timeFormatters.get(tz);
  if (!formatter) {
    formatter = new Intl.DateTimeFormat('en-GB', {
      timeZone: tz, hourCycle: 'h23', hour: '2-digit', minute: '2-digit', second: '2-digit',
    });
    timeFormatters.set(tz, formatter);
  }
  const parts = formatter.formatToParts(new Date(ms));
  const part = (type) => Number(parts.find((p) => p.type === type).value);
  return { hour: part('hour'), minute: part('minute'), second: part('second') };
}

export function dialAngle(ms, tz) {
  const { hour, minute, second } = timeOfDay(ms, tz);
  return ((hour % 12) + minute / 60 + second / 3600) * 30;
}

function hand(cls, key, behind, ahead) {
  return svgElement('line', {
    x1: CENTRE, y1: CENTRE + behind, x2: CENTRE, y2: CENTRE - ahead,
    class: cls, 'data-hand': key,
  });
}

export function buildDial(svg, S) {
  svg.replaceChildren();
  svg.append(
    svgElement('circle', { cx: CENTRE, cy: CENTRE, r: 96, class: 'cl-bezel' }),
    svgElement('circle', { cx: CENTRE, cy: CENTRE, r: 88, class: 'cl-face' }));
  for (let i = 0; i < 60; i += 1) {
    const big = i % 5 === 0;
    svg.append(radial(i * 6, big ? 76 : 80, 84, { class: big ? 'cl-tick big' : 'cl-tick' }));
  }
  const numerals = new Intl.NumberFormat(S.locale);
  for (const hour of [12, 3, 6, 9]) {
    const [x, y] = pointAt(hour * 30, 63);
    const text = svgElement('text', {
      x, y, class: 'cl-num', 'text-anchor': 'middle', 'dominant-baseline': 'central',
    });
    text.textContent = numerals.format(hour);
    svg.append(text);
  }
  const star = svgElement('g', { class: 'cl-star' });
  star.append(
    svgElement('rect', { x: 95, y: 95, width: 10, height: 10 }),
    svgElement('rect', { x: 95, y: 95, width: 10, height: 10, transform: 'rotate(45 100 100)' }));
  svg.append(
    svgElement('g', { class: 'cl-marks' }),
    hand('cl-hour', 'h', 8, 42),
    hand('cl-min', 'm', 10, 64),
    hand('cl-sec', 's', 16, 74),
    star,
    svgElement('circle', { cx: CENTRE, cy: CENTRE, r: 2.2, class: 'cl-pin' }));
}

function turn(svg, key, degrees) {
  const node = svg.querySelector(`[data-hand="${key}"]`);
  if (!node) return;
  const value = `rotate(${degrees.toFixed(2)} ${CENTRE} ${CENTRE})`;
  if (node.getAttribute('transform') !== value) node.setAttribute('transform', value);
}

function diamond(angle, half) {
  const [x, y] = pointAt(angle, MARK_RADIUS);
  const h = half;
  return `M${x} ${round(y - h)}L${round(x + h)} ${y}L${x} ${round(y + h)}L${round(x - h)} ${y}Z`;
}

function drawMarks(group, coming, tz, nextKeyAt, names) {
  const marks = coming.map((entry) => {
    const next = entry.at === nextKeyAt;
    const mark = svgElement('path', {
      d: diamond(dialAngle(entry.at, tz), next ? 5.2 : 3.6),
      class: next ? 'cl-mark next' : 'cl-mark',
    });
    const title = svgElement('title');
    title.textContent = names?.[entry.key] ?? entry.key;
    mark.append(title);
    return mark;
  });
  group.replaceChildren(...marks);
}

export function updateDial(svg, now, tz, list, nextKeyAt, names) {
  const { hour, minute, second } = timeOfDay(now, tz);
  turn(svg, 'h', ((hour % 12) + minute / 60) * 30);
  turn(svg, 'm', (minute + second / 60) * 6);
  turn(svg, 's', second * 6);

  const group = svg.querySelector('.cl-marks');
  if (!group) return;
  const coming = list.filter((entry) => now <= entry.at && entry.at < now + TWELVE_HOURS);
  const sig = [...coming.map((entry) => `${entry.key}${entry.at}`), String(nextKeyAt)].join(',');
  if (group.dataset.sig === sig) return;
  group.dataset.sig = sig;
  drawMarks(group, coming, tz, nextKeyAt, names);
}
