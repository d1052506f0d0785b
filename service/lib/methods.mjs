// Calculation parameters for the method ids and the Jafari school.
import {
  CalculationMethod,
  CalculationParameters,
  HighLatitudeRule,
  Madhab,
  PolarCircleResolution,
} from 'adhan';

export const METHOD_IDS = Object.freeze([
  'MuslimWorldLeague', 'NorthAmerica', 'MoonsightingCommittee', 'Egyptian', 'Karachi',
  'UmmAlQura', 'Dubai', 'Kuwait', 'Qatar', 'Singapore', 'Tehran', 'Turkey', 'UOIF',
]);

export const ASR_CONVENTIONS = Object.freeze(['standard', 'hanafi']);

function baseParameters(methodId) {
  // The French UOIF convention: 12° for both twilights; adhan has no preset.
  if (methodId === 'UOIF') return new CalculationParameters('Other', 12, 12);
  return CalculationMethod[methodId]();
}

// Fajr 16°, Isha 14° and Maghrib once the sun is 4° below the horizon.
function jafariParameters() {
  return new CalculationParameters('Other', 16, 14, 0, 4);
}

// Every answer gets adhan's high-latitude rule and, inside the polar
// circles, the nearest latitude where the sun still rises and sets, so that
// each day has its six times in order.
export function parametersFor({ school, method, asr }, coordinates) {
  const params = school === 'shia' ? jafariParameters() : baseParameters(method);
  params.madhab = asr === 'hanafi' ? Madhab.Hanafi : Madhab.Shafi;
  params.highLatitudeRule = HighLatitudeRule.recommended(coordinates);
  params.polarCircleResolution = PolarCircleResolution.AqrabBalad;
  return params;
}
