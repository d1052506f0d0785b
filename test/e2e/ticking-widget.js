// The rest measurement's second yardstick: the static page, plus the least
// any display of seconds does, one text changed once a second.
import './static.js';

const count = document.getElementById('count');
let left = 1 * 3600 + 49 * 60 + 23;
const show = () => {
  const s = left % 60;
  const m = Math.floor(left / 60) % 60;
  count.textContent = `in ${Math.floor(left / 3600)}:${String(m).padStart(2, '0')}:${String(s).padStart(2, '0')}`;
  left -= 1;
};
setInterval(show, 1000);
