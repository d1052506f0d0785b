// An independent solar position (the usual low-precision almanac formulae,
// good to about 0.01°) to check where the sun stands at a computed time.
const rad = (d) => (d * Math.PI) / 180;
const deg = (r) => (r * 180) / Math.PI;
const wrap = (d) => ((d % 360) + 360) % 360;

export function sunAltitude(unixSeconds, lat, lng) {
  const jd = unixSeconds / 86400 + 2440587.5;
  const n = jd - 2451545;
  const T = n / 36525;
  const L0 = wrap(280.46646 + T * (36000.76983 + 0.0003032 * T));
  const M = rad(357.52911 + T * (35999.05029 - 0.0001537 * T));
  const C = Math.sin(M) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
    Math.sin(2 * M) * (0.019993 - 0.000101 * T) + Math.sin(3 * M) * 0.000289;
  const omega = rad(125.04 - 1934.136 * T);
  const lambda = rad(L0 + C - 0.00569 - 0.00478 * Math.sin(omega));
  const eps0 = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60) / 60;
  const eps = rad(eps0 + 0.00256 * Math.cos(omega));
  const decl = Math.asin(Math.sin(eps) * Math.sin(lambda));
  const ra = deg(Math.atan2(Math.cos(eps) * Math.sin(lambda), Math.cos(lambda)));
  const gmst = wrap(280.46061837 + 360.98564736629 * n + 0.000387933 * T * T);
  const hourAngle = rad(gmst + lng - ra);
  const phi = rad(lat);
  return deg(Math.asin(Math.sin(phi) * Math.sin(decl) + Math.cos(phi) * Math.cos(decl) * Math.cos(hourAngle)));
}
