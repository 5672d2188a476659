// Places the window and its controls where the editor's design table puts them (design.js), the
// Lift card's controls moved with the card in the narrow layout, and gives them the editor's
// fonts. The stylesheet reads all of it as custom properties and adds only the page's own sizes
// for a finger.
import { design } from './design.js';
import { cssFont, families } from './fonts.js';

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

// A dial's canvas fills its area above the value box.
function placeDial(element, area, shift) {
    place(element, area, shift);
    size(element.querySelector('canvas'), area.width, area.height - controls.dialValueBox.height);
}

export function placeControls(layout, settingsOpen) {
    Object.assign($('window').style, { width: px(layout.width), height: px(layout.height) });
    size($('backdrop'), layout.width, layout.height);
    placeDial($('mass'), settingsOpen ? controls.massDialOpen : controls.massDialClosed);
    placeDial($('lift'), controls.liftDial, layout.lift);
    place($('massSettings'), controls.massSettingsButton);
    place($('liftStyle'), controls.liftStyleBox, layout.lift);
    place($('massVoicing'), controls.massVoicingBox);
    place($('massTone'), controls.massToneSlider);
    place($('massDrive'), controls.massDriveSlider);
}
