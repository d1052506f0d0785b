// The rest measurement's yardstick page: the widget page's own markup and
// style sheets, filled once with fixed texts and a dial at a fixed time,
// and then never changed: what a window of the widget's size and look costs
// when nothing in it moves.
import { buildDial, updateDial } from './js/clock.js';

const $ = (id) => document.getElementById(id);
const S = { locale: 'en' };
const HOUR = 3600 * 1000;
const now = Date.UTC(2025, 2, 14, 11, 20, 37);

document.documentElement.classList.add('floating');
$('clock').hidden = false;
buildDial($('dial'), S);
const list = [
  { key: 'maghrib', at: now + 1 * HOUR },
  { key: 'isha', at: now + 2.5 * HOUR },
  { key: 'fajr', at: now + 11 * HOUR },
];
updateDial($('dial'), now, 'UTC', list, list[0].at, { maghrib: 'Maghrib', isha: 'Isha', fajr: 'Fajr' });

$('next-label').textContent = 'Next';
$('next-name').textContent = 'Maghrib';
$('city').textContent = 'London';
$('next-time').textContent = '6:10 PM';
$('count').textContent = 'in 1:49:23';
$('progress').style.transition = 'none';
$('progress').style.width = '37.25%';
$('hdate').textContent = '14 Ramadan 1446';
$('card').dataset.state = 'ready';
