// Classic clock dial.
export function dialAngle() { return 0; }
