// How the window turns meter values into words, bar lengths and lit segments, as the editor does
// (source/editor/MeterText.cpp), on the design table's scale and in its words. A value that is not
// finite shows as silence: the floor, no reduction, no high-pass.
import { design } from './design.js';

const scale = design.meterScale;

// 20 log10 (level), limited below at the floor.
export const decibels = (level) => (level > 0 && Number.isFinite(level) ? Math.max(scale.floorDb, 20 * Math.log10(level)) : scale.floorDb);
export const isFullScale = (level) => decibels(level) >= 0;
export const levelProportion = (level) => (decibels(level) - scale.floorDb) / -scale.floorDb;
export const levelText = (level) => {
    const d = decibels(level);
    return `${d <= scale.floorDb ? scale.silence : d.toFixed(1)}${scale.levelUnit}`;
};

// Reduction too small to read settles on none instead of flickering.
const shownReduction = (db) => (Number.isFinite(db) && db >= scale.gainReductionShownFromDb ? db : 0);
export const reductionText = (db) => `${shownReduction(db).toFixed(1)}${scale.reductionUnit}`;
export const reductionProportion = (db) => shownReduction(db) / scale.fullBarGainReductionDb;

export function frequencyText(hz) {
    return hz >= 1000 ? `${(hz * 0.001).toFixed(2)}${scale.kilohertzUnit}` : `${Math.round(hz)}${scale.hertzUnit}`;
}
export const highPassText = (hz) => (Number.isFinite(hz) && hz > 0 ? `${scale.highPassPrefix}${frequencyText(hz)}` : scale.noHighPass);

export function litSegments(proportion) {
    const { segments } = design.segmentBar;
    return Number.isFinite(proportion) ? Math.round(Math.min(segments, Math.max(0, proportion * segments))) : 0;
}

// What the meters show, as words for a screen reader.
export function meterText(meters) {
    return `Input ${levelText(meters.inputPeak)}, output ${levelText(meters.outputPeak)}, `
           + `gain reduction ${reductionText(meters.gainReductionDb)}, Lift ${highPassText(meters.liftHighPassHz)}`;
}
