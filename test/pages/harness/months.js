// Month documents in the service's format for a city in a zone with a fixed
// UTC offset: every day has the same wall-clock times, so a test can say
// "03:00 in the city" and know where each prayer falls.

export const WALL_TIMES = Object.freeze({
  fajr: '05:10', sunrise: '06:30', dhuhr: '12:20', asr: '15:45', maghrib: '18:10', isha: '19:30',
});
export const ASR_ALT = '16:35';

export const KARACHI = Object.freeze({
  slug: 'pakistan/karachi', name: 'Karachi', region: 'Sindh', countryName: 'Pakistan',
  tz: 'Asia/Karachi', offsetHours: 5,
});

// Unix milliseconds of a wall-clock time ("YYYY-MM-DD", "HH:MM[:SS]") in the city.
export function cityTime(city, date, time) {
  const [y, m, d] = date.split('-').map(Number);
  const [hh, mm, ss = 0] = time.split(':').map(Number);
  return Date.UTC(y, m - 1, d, hh, mm, ss) - city.offsetHours * 3600 * 1000;
}

export const unix = (ms) => Math.floor(ms / 1000);

export function monthDocument({
  city = KARACHI, month, generated, asr = 'standard', events = {}, bearing = 278.4,
  methodLabel = 'University of Islamic Sciences, Karachi', asrAlt = true,
}) {
  const [y, m] = month.split('-').map(Number);
  const length = new Date(Date.UTC(y, m, 0)).getUTCDate();
  const days = [];
  for (let d = 1; d <= length; d += 1) {
    const date = `${month}-${String(d).padStart(2, '0')}`;
    const times = {};
    for (const [key, time] of Object.entries(WALL_TIMES)) times[key] = unix(cityTime(city, date, time));
    const day = { date, times, hijri: { d: String(d), month: 'Ramadan', y: '1446' } };
    if (asrAlt) day.asrAlt = unix(cityTime(city, date, ASR_ALT));
    if (events[date]) day.events = events[date];
    days.push(day);
  }
  return {
    v: 1,
    month,
    generated,
    city: { slug: city.slug, name: city.name, region: city.region, countryName: city.countryName, tz: city.tz },
    calc: {
      methodLabel, asrLabel: asr === 'hanafi' ? 'Hanafi' : 'Standard', asr,
      jafariaOffered: true, defaultMethod: 'Karachi', defaultAsr: 'hanafi',
    },
    qibla: { bearing },
    days,
  };
}

// The settings record as get_settings answers it.
export function settingsFor(overrides = {}) {
  return {
    city: { slug: KARACHI.slug, name: KARACHI.name, region: KARACHI.region, country: 'PK', tz: KARACHI.tz },
    school: 'sunni', method: null, asr: null, lang: 'en', notify: 0, adhan: true, sound: 'chime',
    prayers: ['fajr', 'dhuhr', 'asr', 'maghrib', 'isha'], jumuah: true, quiet: true, clock: true,
    size: 'small', theme: 'auto', hour12: null, autostart: true, autoUpdate: true, expanded: false,
    pos: null,
    ...overrides,
  };
}

// The answers of a running widget: settings, app_info and the given months.
export function widgetAnswers({ settings = {}, info = { version: '0.1.7', vibrancy: true }, months = [] } = {}) {
  const cases = {};
  for (const doc of months) cases[doc.month] = { value: doc };
  return {
    get_settings: { value: settingsFor(settings) },
    app_info: info instanceof Error ? { error: info.message } : { value: info },
    get_times: { by: 'month', cases, otherwise: { error: 'HTTP 404 Not Found' } },
    set_expanded: { value: null },
    fit_widget: { value: null },
    open_settings: { value: null },
    open_city_page: { value: null },
    install_update: { value: null },
  };
}
