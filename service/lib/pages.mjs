// The small web pages of the service: the download page and the city pages.
const SIX = ['fajr', 'sunrise', 'dhuhr', 'asr', 'maghrib', 'isha'];
const RTL = new Set(['ar', 'ur']);

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

function page(lang, title, body) {
  return `<!doctype html>
<html lang="${escapeHtml(lang)}" dir="${RTL.has(lang) ? 'rtl' : 'ltr'}">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeHtml(title)}</title>
<style>
body{font-family:system-ui,sans-serif;margin:2rem auto;max-width:56rem;padding:0 1rem;color:#16261F;background:#F5F7F2}
h1{color:#0E3B2E}table{border-collapse:collapse;width:100%}th,td{padding:.3rem .5rem;border-bottom:1px solid #D6DED3;text-align:start}
th{background:#0E3B2E;color:#fff}.muted{color:#4B5E55}
</style>
</head>
<body>
${body}
</body>
</html>
`;
}

export function downloadPage(version) {
  return page('en', 'Peloryn for the desktop', `<h1>Peloryn for the desktop</h1>
<p>The latest version is <strong>${escapeHtml(version)}</strong>.</p>
<p class="muted">This page is served by the local companion service; a real deployment offers the download here.</p>`);
}

export function notFoundPage(what) {
  return page('en', 'Not found', `<h1>Not found</h1><p>${escapeHtml(what)}</p>`);
}

export function cityPage(doc, lang, labels) {
  const { city, calc } = doc;
  const clock = new Intl.DateTimeFormat(lang, {
    timeZone: city.tz, hour: '2-digit', minute: '2-digit',
  });
  const day = new Intl.DateTimeFormat(lang, { timeZone: 'UTC', day: 'numeric', month: 'short', weekday: 'short' });
  const rows = doc.days.map((d) => {
    const [y, m, dd] = d.date.split('-').map(Number);
    const date = new Date(Date.UTC(2000, m - 1, dd, 12));
    date.setUTCFullYear(y);
    const cells = SIX.map((name) => `<td>${escapeHtml(clock.format(new Date(d.times[name] * 1000)))}</td>`);
    const hijri = `${d.hijri.d} ${d.hijri.month} ${d.hijri.y}`;
    const events = (d.events ?? []).map((e) => e.name).join(', ');
    return `<tr><td>${escapeHtml(day.format(date))}</td><td>${escapeHtml(hijri)}</td>${cells.join('')}<td>${escapeHtml(events)}</td></tr>`;
  });
  const heads = SIX.map((name) => `<th>${escapeHtml(labels.prayers[name])}</th>`).join('');
  const place = [city.region, city.countryName].filter((p) => p !== '').join(', ');
  const title = `${city.name} · ${doc.month}`;
  return page(lang, title, `<h1>${escapeHtml(city.name)}</h1>
<p class="muted">${escapeHtml(place)} · ${escapeHtml(city.tz)}</p>
<p>${escapeHtml(calc.methodLabel)} · ${escapeHtml(calc.asrLabel)} · ${escapeHtml(doc.month)} · Qibla ${escapeHtml(doc.qibla.bearing)}°</p>
<table>
<thead><tr><th></th><th></th>${heads}<th></th></tr></thead>
<tbody>
${rows.join('\n')}
</tbody>
</table>`);
}
