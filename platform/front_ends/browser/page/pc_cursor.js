// The cursor's blink, in a worker of its own: the page hands it the
// cursor's canvas (one pixel, which the page stretches over the cursor's
// lines on the screen) and tells it the cursor's colour and the display's
// blink clock; the worker fills the pixel in the shown phase and clears it
// in the hidden one.  Its canvas goes to the screen without the page's
// main thread, so a program waiting with a blinking cursor wakes nothing
// there.
//   {canvas}: the canvas, once.
//   {cursor: {rgb, originMs, halfMs} | null, hold}: the cursor to blink
//   (null: none), its colour 0xRRGGBB, shown from originMs (on the epoch
//   clock of performance.timeOrigin + performance.now()) for halfMs, then
//   hidden for halfMs, and so on; hold 'shown' or 'hidden' keeps it in that
//   phase (tests), and is answered with {held} once drawn.
'use strict';

let context = null;
let cursor = null;
let hold = null;
let timer = null;

function now() { return performance.timeOrigin + performance.now(); }

function draw() {
  clearTimeout(timer);
  timer = null;
  if (!context) return;
  let shown = false;
  if (cursor) {
    const phase = Math.floor((now() - cursor.originMs) / cursor.halfMs);
    shown = hold ? hold === 'shown' : phase % 2 === 0;
    // On to the next phase, counted from the origin (no drift).
    if (!hold) timer = setTimeout(draw, Math.max(0, cursor.originMs + (phase + 1) * cursor.halfMs - now()));
  }
  context.clearRect(0, 0, 1, 1);
  if (shown) {
    context.fillStyle = `#${cursor.rgb.toString(16).padStart(6, '0')}`;
    context.fillRect(0, 0, 1, 1);
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', { alpha: true });
  } else {
    cursor = message.cursor;
    hold = message.hold || null;
  }
  draw();
  if (hold) postMessage({ held: hold });
};
