// Credits of the bundled sounds that carry one; the settings page lists them.
export const CREDITS = Object.freeze([
  Object.freeze({
    file: "adhan-fajr.ogg",
    title: "Fajr call to prayer stand-in: a calm generated tone piece",
    author: "the Peloryn project",
    license: "CC0 1.0",
    source: "scripts/make-sounds.sh",
  }),
]);
