// Turns a place name into the lower-case ASCII words of a city's path.
import { readFileSync } from 'node:fs';

const LETTERS = {
  ß: 'ss', æ: 'ae', Æ: 'ae', ø: 'o', Ø: 'o', œ: 'oe', Œ: 'oe', ł: 'l', Ł: 'l',
  đ: 'd', Đ: 'd', ð: 'd', Ð: 'd', þ: 'th', Þ: 'th', ı: 'i', '&': ' and ',
};
const SPECIAL = new RegExp(`[${Object.keys(LETTERS).join('')}]`, 'g');

export function slugPart(text) {
  return String(text)
    .normalize('NFD')
    .replace(/\p{M}/gu, '')
    .replace(SPECIAL, (c) => LETTERS[c])
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '');
}

// The languages of the program's string tables, from their one list.
export const LANGS = Object.freeze(
  JSON.parse(readFileSync(new URL('../../src/i18n/languages.json', import.meta.url), 'utf8')));
