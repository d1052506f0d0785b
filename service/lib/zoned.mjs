// Calendar fields of an instant in a time zone, with one formatter per zone.
const formatters = new Map();

function formatterFor(tz) {
  let f = formatters.get(tz);
  if (f === undefined) {
    f = new Intl.DateTimeFormat('en-u-nu-latn', {
      timeZone: tz, year: 'numeric', month: 'numeric', day: 'numeric',
      hour: 'numeric', minute: 'numeric', hourCycle: 'h23',
    });
    formatters.set(tz, f);
  }
  return f;
}

export function zonedFields(ms, tz) {
  const out = {};
  for (const { type, value } of formatterFor(tz).formatToParts(new Date(ms))) {
    if (type !== 'literal') out[type] = Number(value);
  }
  return { y: out.year, m: out.month, d: out.day, hour: out.hour, minute: out.minute };
}
