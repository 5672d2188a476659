// Places the window and its controls where the editor's design table puts them (design.js), each
// moved with its card in the narrow layout, and gives them the editor's fonts. The markup names
// each control's place in the table (data-place, and data-place-open while the settings panel is
// open) and each card (data-card). The stylesheet reads it all as custom properties and adds only
// the page's own sizes for a finger.
import { design } from './design.js';
import { cssFont, families } from './fonts.js';
import { layouts } from './layouts.js';

const controls = design.controls;
const px = (value) => `${value}px`;
const $ = (id) => document.getElementById(id);

const root = document.documentElement.style;
root.setProperty('--ui', families('words'));
root.setProperty('--mono', families('numbers'));
root.setProperty('--button-corner', px(controls.buttonCorner));
root.setProperty('--dial-value-font', cssFont(controls.dialValueFont));
root.setProperty('--dial-value-width', px(controls.dialValueBox.width));
root.setProperty('--dial-value-height', px(controls.dialValueBox.height));
root.setProperty('--detail-value-font', cssFont(controls.detailValueFont));
root.setProperty('--detail-value-height', px(controls.detailValueBox.height));

// Buttons and selectors set their words at a fraction of their height, within limits.
const wordsHeight = (height) => Math.min(controls.largestFont, Math.max(controls.smallestFont, controls.fontOfHeight * height));

function place(element, { x, y, width, height }, [dx, dy] = [0, 0]) {
    for (const [name, value] of [['left', x + dx], ['top', y + dy], ['width', width], ['height', height], ['font-size', wordsHeight(height)]])
        element.style.setProperty(`--${name}`, px(value));
}

// A canvas keeps its picture only while its size stays.
function size(canvas, width, height) {
    if (canvas.width !== width || canvas.height !== height) Object.assign(canvas, { width, height });
}

export function placeControls(layout, settingsOpen) {
    Object.assign($('window').style, { width: px(layout.width), height: px(layout.height) });
    size($('backdrop'), layout.width, layout.height);
    for (const element of $('window').querySelectorAll('[data-place]')) {
        const area = controls[(settingsOpen && element.dataset.placeOpen) || element.dataset.place];
        place(element, area, layout[element.closest('[data-card]').dataset.card]);
        // A dial's canvas fills its area above the value box.
        const canvas = element.querySelector('canvas');
        if (canvas) size(canvas, area.width, area.height - controls.dialValueBox.height);
    }
}

// As the plug-in's window opens, before the page has loaded anything else.
placeControls(layouts.wide, false);
