// The page around the programs: runs apply or history (each a WebAssembly
// module beside this script) and is their screen, keyboard, mouse and
// speaker.  The module's front end (browser_front_end.cpp) calls the
// methods of Pc below; the page gathers events for it and waits with it.

const FrameWidth = 720, FrameHeight = 400;
// The mouse driver counts 640 x 200 pixels over the whole screen.
const MouseWidth = 640, MouseHeight = 200;
// Event kinds and modifier bits, as browser_front_end.cpp reads them.
const KeyDown = 1, KeyUp = 2, MouseMove = 3, MouseButtons = 4;
const ShiftBit = 1, CtrlBit = 2, AltBit = 4, NumLockBit = 8;

const screen = document.getElementById('screen');
const screenContext = screen.getContext('2d', { alpha: false });
// The frame as the program's front end drew it, 720 x 400; the screen shows
// it scaled.
const frame = document.createElement('canvas');
frame.width = FrameWidth;
frame.height = FrameHeight;
const frameContext = frame.getContext('2d', { alpha: false, willReadFrequently: true });

// ----- the cursor's blink, over the canvas -----

// While the cursor's blink is all that changes on the screen, the module
// leaves the cursor out of the canvas and the page blinks it over it: a
// canvas of one pixel stretched over the cursor's lines, which a worker
// (pc_cursor.js) fills and clears on the display's blink clock.  Its
// frames reach the screen without this thread, so the program and the
// page sleep through the blink.
const cursorCanvas = document.getElementById('cursor');
const cursorBlinker = (() => {
  if (!cursorCanvas.transferControlToOffscreen || !window.Worker) return null;
  try {
    const worker = new Worker(new URL('pc_cursor.js', import.meta.url));
    const offscreen = cursorCanvas.transferControlToOffscreen();
    worker.postMessage({ canvas: offscreen }, [offscreen]);
    worker.onmessage = (event) => { page.cursorHeld = event.data.held; };
    return worker;
  } catch {
    return null;
  }
})();

// The cursor the module asks for: {x, y, w, h} of the frame's pixels, its
// colour (0xRRGGBB), and its blink: shown in the first phaseFrames of
// every 2 * phaseFrames display frames (hz a second) from originMs
// (performance.now()); or null.
function showCursor(cursor) {
  page.cursor = cursor;
  placeCursor();
  if (!cursorBlinker) return;
  cursorBlinker.postMessage({
    cursor: cursor && {
      rgb: cursor.rgb, originMs: performance.timeOrigin + cursor.originMs,
      halfMs: cursor.phaseFrames * 1000 / cursor.hz,
    },
    hold: page.cursorHold,
  });
}

function placeCursor() {
  const cursor = page.cursor;
  cursorCanvas.hidden = !cursor;
  if (!cursor) return;
  const box = screen.getBoundingClientRect(), room = document.getElementById('monitor').getBoundingClientRect();
  const scaleX = box.width / frame.width, scaleY = box.height / frame.height;
  const style = cursorCanvas.style;
  style.left = `${box.left - room.left + cursor.x * scaleX}px`;
  style.top = `${box.top - room.top + cursor.y * scaleY}px`;
  style.width = `${cursor.w * scaleX}px`;
  style.height = `${cursor.h * scaleY}px`;
}

// Whether the cursor shows in display frame Number.
function cursorShownIn(cursor, number) { return Math.floor(number / cursor.phaseFrames) % 2 === 0; }

const statusLine = document.getElementById('status');
const ended = document.getElementById('ended');
const endedText = document.getElementById('ended-text');
const squarePixels = document.getElementById('square-pixels');
const fileList = document.getElementById('file-list');

// ----- the speaker: a square wave through Web Audio, once a gesture allows -----

// A silent speaker lets the audio device rest (a running audio context
// costs the browser processor time even at no volume): the context is
// suspended once the speaker has been quiet a while, and resumed by the
// next tone.
const SpeakerRestMs = 2000;
const speaker = {
  context: null, gain: null, oscillator: null, hz: 0, restTimer: null,
  start() {
    if (this.context) {
      if (this.context.state === 'suspended' && this.hz > 0) this.context.resume();
      return;
    }
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    this.context = new AudioContextClass();
    this.gain = this.context.createGain();
    this.gain.gain.value = 0;
    this.gain.connect(this.context.destination);
    this.oscillator = this.context.createOscillator();
    this.oscillator.type = 'square';
    this.oscillator.connect(this.gain);
    this.oscillator.start();
    this.tone(this.hz);
    // Made on a key or a click, which let it start; silent, it rests at once.
    if (this.hz === 0) this.context.suspend();
  },
  tone(hz) {
    this.hz = hz;
    if (!this.context) return;
    const now = this.context.currentTime;
    if (hz > 0) this.oscillator.frequency.setValueAtTime(hz, now);
    this.gain.gain.setValueAtTime(hz > 0 ? 0.06 : 0, now);
    clearTimeout(this.restTimer);
    this.restTimer = null;
    if (hz > 0) {
      if (this.context.state === 'suspended') this.context.resume();
    } else {
      this.restTimer = setTimeout(() => {
        this.restTimer = null;
        if (this.hz === 0 && this.context.state === 'running') this.context.suspend();
      }, SpeakerRestMs);
    }
  },
};

// ----- one run of a program -----

// What the module's front end calls.  A run that was left for another
// (a new start) is shown nothing more and ends at its next wait.
class Pc {
  constructor(program) {
    this.program = program;
    this.events = [];
    this.wake = null;
    this.left = false;
    this.ended = false;
    this.mouseRest = { x: 0, y: 0 };
    this.unsavedInput = false;
  }

  push(event) {
    if (this.left || this.ended) return;
    this.events.push(event);
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  }

  // ----- called by the module -----
  // The picture, of which the rectangle x, y, w, h changed.
  present(rgba, width, height, x, y, w, h) {
    if (this.left) return;
    let all = false;
    if (frame.width !== width || frame.height !== height) {
      frame.width = width;
      frame.height = height;
      all = true;
    }
    const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
    frameContext.putImageData(new ImageData(pixels, width, height), 0, 0, x, y, w, h);
    if (all) layout();
    else showFrame(x, y, w, h);
    page.framesShown++;
  }
  wantsState() { return !this.left && typeof page.onState === 'function'; }
  // The state a frame was drawn from, for whoever watches (a test), with
  // the frame as the screen shows it: the canvas, and the cursor blinking
  // over it as it shows in that frame.
  state(bytes) {
    const pixels = frameContext.getImageData(0, 0, frame.width, frame.height).data;
    const cursor = page.cursor;
    const view = new DataView(bytes.buffer, bytes.byteOffset, 8);
    if (cursor && cursorShownIn(cursor, view.getUint32(0, true) + view.getUint32(4, true) * 2 ** 32)) {
      for (let y = cursor.y; y < cursor.y + cursor.h; y++) {
        for (let x = cursor.x; x < cursor.x + cursor.w; x++) {
          const at = (y * frame.width + x) * 4;
          pixels[at] = cursor.rgb >> 16;
          pixels[at + 1] = (cursor.rgb >> 8) & 0xFF;
          pixels[at + 2] = cursor.rgb & 0xFF;
        }
      }
    }
    page.onState(bytes, pixels);
  }
  canBlinkCursor() { return cursorBlinker !== null && !page.cursorOnCanvas; }
  cursor(cursor) { if (!this.left) showCursor(cursor); }
  takeEvent() { return this.left ? null : (this.events.shift() || null); }
  waitForEvent(ms) {
    // A run that was left wakes at once, to end.
    if (this.left || this.events.length) return Promise.resolve();
    return new Promise((resolve) => {
      const timer = setTimeout(() => { this.wake = null; resolve(); }, ms);
      this.wake = () => { clearTimeout(timer); resolve(); };
    });
  }
  tone(hz) { if (!this.left) speaker.tone(hz); }
  // Whether the program holds typed input it has not saved; asked of the
  // module, which knows.
  // Told by the module at each wait for input.
  holdsUnsavedInput() { return !this.left && !this.ended && this.unsavedInput === true; }
  setUnsavedInput(holds) { this.unsavedInput = holds; }
  fileSaved(name, bytes) { if (!this.left) offerFile(name, bytes); }
  programEnded(status) {
    if (this.left) return;
    this.ended = true;
    speaker.tone(0);
    if (document.pointerLockElement === screen) document.exitPointerLock();
    page.exitStatus = status;
    statusLine.hidden = true;
    endedText.textContent = `${this.program} ended with exit status ${status}.`;
    ended.hidden = false;
    document.getElementById('start-again').focus();
    showFocus();
  }
}

const compiled = new Map();  // program name -> Promise of its WebAssembly.Module

function compile(program) {
  if (!compiled.has(program)) {
    const url = new URL(`${program}.wasm`, import.meta.url);
    // Streaming needs the server to call it application/wasm; else the bytes.
    const module = WebAssembly.compileStreaming(fetch(url)).catch(
      () => fetch(url).then((r) => {
        if (!r.ok) throw new Error(`${url.pathname}: ${r.status} ${r.statusText}`);
        return r.arrayBuffer();
      }).then((b) => WebAssembly.compile(b)));
    // A failure is not kept: the next start tries again.
    module.catch(() => compiled.delete(program));
    compiled.set(program, module);
  }
  return compiled.get(program);
}

const page = {
  pc: null,
  exitStatus: null,
  framesShown: 0,
  // Tests set this to see the adapter's state beside each frame shown.
  onState: null,
  frame,
  speaker,
  framePixels() { return frameContext.getImageData(0, 0, frame.width, frame.height).data; },
  // The cursor blinking over the canvas (see showCursor), or null.
  cursor: null,
  // Set before a run starts: the canvas shows the cursor's blink itself,
  // drawn again at each phase (a benchmark compares the two).
  cursorOnCanvas: false,
  // Keeps the cursor over the canvas in one phase ('shown', 'hidden'; null:
  // blinking), for a test that looks at it; cursorHeld says it once drawn.
  cursorHold: null,
  cursorHeld: null,
  holdCursor(phase) {
    this.cursorHold = phase;
    this.cursorHeld = null;
    showCursor(this.cursor);
  },

  // What the page asks before it drops a run holding typed answers; tests
  // replace it.
  confirmLeave: (text) => window.confirm(text),

  async run(program) {
    if (this.pc && !this.pc.ended && this.pc.holdsUnsavedInput() &&
        !this.confirmLeave(`${this.pc.program} holds typed answers that are not saved (F10 saves them). ` +
                           `Start ${program} and lose them?`)) {
      screen.focus();
      return;
    }
    if (this.pc) {
      this.pc.left = true;
      if (this.pc.wake) this.pc.wake();
    }
    speaker.tone(0);
    showCursor(null);
    const pc = new Pc(program);
    this.pc = pc;
    this.exitStatus = null;
    ended.hidden = true;
    statusLine.hidden = false;
    statusLine.textContent = `Starting ${program}\u2026`;
    history.replaceState(null, '', `#${program}`);
    screen.focus();
    try {
      const factory = (await import(`./${program}.js`)).default;
      const module = await compile(program);
      if (pc.left) return;
      statusLine.textContent = `${program} is running.`;
      await factory({
        pc,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
          return {};
        },
        print: (text) => console.log(text),
        printErr: (text) => console.warn(text),
      });
    } catch (error) {
      if (pc.left) return;
      statusLine.textContent = `${program} could not start: ${error}`;
      console.error(error);
    }
  },
};
window.pcPage = page;

// ----- the screen: sharp scaling -----

// The picture is 4:3 as on a monitor, unless square pixels are asked for,
// and as large as its room holds (the window's rule, picture_layout.h).
// The canvas is the frame repeated a whole number of times, to the first
// multiple at least as large as the picture shown, and the browser scales
// that smoothly down to it, so edges stay crisp.
function layout() {
  const monitor = document.getElementById('monitor');
  const ratio = window.devicePixelRatio || 1;
  const room = monitor.getBoundingClientRect();
  const roomWidth = Math.max(1, Math.floor(room.width * ratio)), roomHeight = Math.max(1, Math.floor(room.height * ratio));
  const shapeW = squarePixels.checked ? frame.width : 4, shapeH = squarePixels.checked ? frame.height : 3;
  let shownWidth, shownHeight;
  if (roomWidth * shapeH >= roomHeight * shapeW) {
    shownHeight = roomHeight;
    shownWidth = Math.min(roomWidth, Math.round(roomHeight * shapeW / shapeH));
  } else {
    shownWidth = roomWidth;
    shownHeight = Math.min(roomHeight, Math.round(roomWidth * shapeH / shapeW));
  }
  const stepsX = Math.max(1, Math.ceil(shownWidth / frame.width));
  const stepsY = Math.max(1, Math.ceil(shownHeight / frame.height));
  screen.width = frame.width * stepsX;
  screen.height = frame.height * stepsY;
  screen.style.width = `${shownWidth / ratio}px`;
  screen.style.height = `${shownHeight / ratio}px`;
  const exact = screen.width === shownWidth && screen.height === shownHeight;
  screen.style.imageRendering = exact ? 'pixelated' : 'auto';
  page.shown = { width: shownWidth, height: shownHeight, canvasWidth: screen.width, canvasHeight: screen.height };
  showFrame();
  placeCursor();
}

// The frame (or a rectangle of it) onto the screen canvas, whose size is a
// whole multiple of the frame's.
function showFrame(x = 0, y = 0, w = frame.width, h = frame.height) {
  const stepsX = screen.width / frame.width, stepsY = screen.height / frame.height;
  screenContext.imageSmoothingEnabled = false;
  screenContext.drawImage(frame, x, y, w, h, x * stepsX, y * stepsY, w * stepsX, h * stepsY);
}

// The room changes with the window, and with the lines under the screen
// (a long list of saved files wraps): the screen follows it, never larger
// than its room, so it never covers the buttons above or the lines below.
if (window.ResizeObserver) new ResizeObserver(() => layout()).observe(document.getElementById('monitor'));
else window.addEventListener('resize', layout);
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement && navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  layout();
  screen.focus();
});

// In full screen the page asks for the keys a browser may keep for itself
// even when the page stops their default use (below), through the Keyboard
// Lock API where the browser has it; Esc held down leaves full screen then.
function toggleFullScreen() {
  const monitor = document.getElementById('monitor');
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (monitor.requestFullscreen) {
    monitor.requestFullscreen().then(() => {
      if (navigator.keyboard && navigator.keyboard.lock) return navigator.keyboard.lock().catch(() => {});
    }).catch(() => {});
  }
}
squarePixels.addEventListener('change', () => { layout(); screen.focus(); });

// ----- keyboard: by physical key, through the platform's key table -----

function modifiers(event) {
  return (event.shiftKey ? ShiftBit : 0) | (event.ctrlKey ? CtrlBit : 0) | (event.altKey ? AltBit : 0) |
         (event.getModifierState && event.getModifierState('NumLock') ? NumLockBit : 0);
}

screen.addEventListener('keydown', (event) => {
  speaker.start();
  // Alt-Enter (not a key the programs use) switches full screen.
  if (event.code === 'Enter' && event.altKey && !event.ctrlKey && !event.shiftKey) {
    event.preventDefault();
    toggleFullScreen();
    return;
  }
  if (!page.pc || page.pc.ended) return;
  // The key is the program's: the browser's own use of it stops here
  // (Chromium would otherwise take Alt-D for its address bar, Alt-E and
  // F10 for its menu).
  event.preventDefault();
  const chars = [...event.key];
  const character = chars.length === 1 ? chars[0].codePointAt(0) : 0;
  page.pc.push({ kind: KeyDown, code: event.code, a: character, b: modifiers(event) });
});
screen.addEventListener('keyup', (event) => {
  if (!page.pc || page.pc.ended) return;
  event.preventDefault();
  // Only letting Alt go means something to the PC (it ends an Alt+keypad code).
  if (event.code === 'AltLeft' || event.code === 'AltRight') page.pc.push({ kind: KeyUp, code: event.code });
});

// ----- mouse: relative moves under pointer lock, buttons as held -----

// The screen had the keyboard focus when the button went down: only a click
// on a screen that has it takes the mouse; a click that gives it back the
// focus does only that.
screen.addEventListener('mousedown', (event) => {
  speaker.start();
  const hadFocus = document.activeElement === screen && document.hasFocus();
  screen.focus();
  if (!hadFocus && document.pointerLockElement !== screen) {
    event.preventDefault();
    return;
  }
  if (document.pointerLockElement !== screen) {
    // The click that takes the mouse is not a click for the program.
    if (page.pc && !page.pc.ended && screen.requestPointerLock) screen.requestPointerLock();
    event.preventDefault();
    return;
  }
  sendButtons(event);
});
screen.addEventListener('mouseup', (event) => {
  if (document.pointerLockElement === screen) sendButtons(event);
});
screen.addEventListener('contextmenu', (event) => event.preventDefault());
document.addEventListener('mousemove', (event) => {
  const pc = page.pc;
  if (document.pointerLockElement !== screen || !pc || pc.ended) return;
  // One screen width of movement crosses the mouse driver's 640 pixels.
  const box = screen.getBoundingClientRect();
  const rest = pc.mouseRest;
  rest.x += event.movementX * MouseWidth / box.width;
  rest.y += event.movementY * MouseHeight / box.height;
  const dx = Math.trunc(rest.x), dy = Math.trunc(rest.y);
  rest.x -= dx;
  rest.y -= dy;
  if (dx || dy) pc.push({ kind: MouseMove, a: dx, b: dy });
});
document.addEventListener('pointerlockchange', () => {
  // A mouse let go holds no buttons.
  if (document.pointerLockElement !== screen && page.pc) page.pc.push({ kind: MouseButtons, a: 0, b: 0 });
});

function sendButtons(event) {
  if (!page.pc) return;
  event.preventDefault();
  page.pc.push({ kind: MouseButtons, a: event.buttons & 1 ? 1 : 0, b: event.buttons & 2 ? 1 : 0 });
}

// ----- saved files: offered as downloads under their names -----

const fileUrls = new Map();

function offerFile(name, bytes) {
  if (fileUrls.has(name)) URL.revokeObjectURL(fileUrls.get(name).href);
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  let link = fileUrls.get(name);
  if (!link) {
    const item = document.createElement('li');
    link = document.createElement('a');
    link.download = name;
    link.textContent = name;
    item.append(link);
    fileList.append(item);
    fileUrls.set(name, link);
  }
  link.href = url;
  link.title = `${bytes.length} bytes`;
  document.getElementById('files').hidden = false;
  link.click();
}

// ----- leaving the page -----

// A reload, a link or closing the tab while a form holds typed answers:
// the browser asks first (in its own words).
window.addEventListener('beforeunload', (event) => {
  if (page.pc && page.pc.holdsUnsavedInput()) {
    event.preventDefault();
    event.returnValue = '';
  }
});

// ----- the keyboard focus: said on the screen while the screen lacks it -----

const focusNote = document.getElementById('focus-note');
// Once a run has ended there are no keys to miss: the note would only
// cover its last screen.
function showFocus() {
  focusNote.hidden = (document.activeElement === screen && document.hasFocus()) || !page.pc || page.pc.ended;
}
screen.addEventListener('focus', showFocus);
screen.addEventListener('blur', showFocus);
window.addEventListener('focus', showFocus);
window.addEventListener('blur', showFocus);
focusNote.addEventListener('mousedown', (event) => { event.preventDefault(); screen.focus(); });

// ----- start -----

for (const button of document.querySelectorAll('button[data-program]')) {
  button.addEventListener('click', () => page.run(button.dataset.program));
}
document.getElementById('start-again').addEventListener('click', () => page.run(page.pc.program));

layout();
// Whoever watches the page (a test) may set its hooks now, before the first run.
window.dispatchEvent(new CustomEvent('pcpage', { detail: page }));
page.run(location.hash === '#history' ? 'history' : 'apply');
