// What the page's test and benchmark share: the page served on 127.0.0.1,
// Debian's Chromium driven by playwright-core, a watch on every frame the
// page shows (the adapter state it was drawn from, the text on the screen,
// the palette), and the host's frame function drawing a saved state.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { servePage } = require('../platform/front_ends/browser/serve_page.cjs');

// The adapter state block of vga_state.h.
const StateSize = 8 + 4000 + 8192 + 768 + 1 + 21 + 5 + 9 + 25;
const CellsAt = 8, FontAt = 8 + 4000, DacAt = 8 + 4000 + 8192;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  return null;
}

// Runs in the page before its script: keeps, for the run going on, the text
// on the screen, when the intro's first line first showed, the display
// frame of each picture shown, the last frame with its state, and the first frame of a fade (palette between black and
// the run's first palette, something on the screen).
function watchPage() {
  const CellsAt = 8, DacAt = 8 + 4000 + 8192;
  const toBase64 = (bytes) => {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return btoa(text);
  };
  window.addEventListener('pcpage', (event) => {
    const page = event.detail;
    const watch = {
      program: null, text: '', frames: 0, firstLineMs: null, fullPalette: null, palette: 0,
      last: null, fade: null, toBase64, tones: [], frameNumbers: [],
    };
    window.pcWatch = watch;
    const tone = page.speaker.tone.bind(page.speaker);
    page.speaker.tone = (hz) => {
      watch.tones.push(hz);
      tone(hz);
    };
    page.onState = (state, pixels) => {
      if (watch.program !== page.pc.program || watch.run !== page.pc) {
        watch.program = page.pc.program;
        watch.run = page.pc;
        watch.fullPalette = null;
        watch.fade = null;
        watch.frameNumbers = [];
      }
      watch.frames++;
      // The display frame the picture was drawn for (the state's first
      // eight bytes, little-endian; the low four are plenty).
      watch.frameNumbers.push(new DataView(state.buffer, state.byteOffset, 8).getUint32(0, true));
      let text = '';
      for (let i = 0; i < 2000; i++) {
        text += String.fromCharCode(state[CellsAt + 2 * i]);
        if (i % 80 === 79) text += '\n';
      }
      watch.text = text;
      if (watch.firstLineMs === null && text.includes('iNiTiALiZiNG...')) watch.firstLineMs = performance.now();
      let palette = 0;
      for (let i = 0; i < 768; i++) palette += state[DacAt + i];
      watch.palette = palette;
      if (watch.fullPalette === null) watch.fullPalette = palette;
      watch.last = { state, pixels };
      if (!watch.fade && palette > 0 && palette < watch.fullPalette && pixels.some((v, i) => i % 4 !== 3 && v !== 0)) {
        watch.fade = { state, pixels };
      }
    };
  });
}

class PageSession {
  static async open({ pageDir }) {
    const session = new PageSession();
    session.server = await servePage(pageDir);
    session.url = `http://127.0.0.1:${session.server.address().port}/`;
    session.profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-page-chromium-'));
    session.downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-page-downloads-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync',
      // Web Audio may start without a gesture, so that the speaker runs in the test.
      '--autoplay-policy=no-user-gesture-required',
    ];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    const executablePath = chromiumPath();
    if (!executablePath) throw new Error('no chromium on PATH');
    // A persistent context on a fresh folder is Chromium with a fresh --user-data-dir.
    session.context = await chromium.launchPersistentContext(session.profile, {
      executablePath, headless: true, args, acceptDownloads: true, downloadsPath: session.downloads,
      viewport: { width: 1000, height: 760 },
    });
    session.page = session.context.pages()[0] || await session.context.newPage();
    session.errors = [];
    session.page.on('pageerror', (error) => session.errors.push(error.message));
    await session.page.addInitScript(watchPage);
    return session;
  }

  // A fresh tab of the same browser, watched as the first one is; its
  // close() closes only the tab.
  async openTab() {
    const tab = Object.create(PageSession.prototype);
    Object.assign(tab, { server: this.server, url: this.url, profile: this.profile, context: this.context });
    tab.page = await this.context.newPage();
    tab.errors = [];
    tab.page.on('pageerror', (error) => tab.errors.push(error.message));
    await tab.page.addInitScript(watchPage);
    tab.close = () => tab.page.close();
    return tab;
  }

  async load(hash = '') {
    await this.page.goto(this.url + hash);
    await this.page.waitForFunction(() => window.pcWatch !== undefined);
  }

  // Waits until the screen shows Text (a string, or a RegExp source).
  async waitForText(text, timeout = 20000) {
    await this.page.waitForFunction((t) => window.pcWatch.text.includes(t), text, { timeout, polling: 50 });
  }
  screenText() { return this.page.evaluate(() => window.pcWatch.text); }

  // The frame kept by the watch ('last' or 'fade'), as {state, pixels}
  // buffers (RGBA pixels of the 720x400 frame canvas).
  async frame(which = 'last') {
    const got = await this.page.evaluate((w) => {
      const f = window.pcWatch[w];
      if (!f) return null;
      return { state: window.pcWatch.toBase64(f.state), pixels: window.pcWatch.toBase64(new Uint8Array(f.pixels.buffer)) };
    }, which);
    if (!got) return null;
    return { state: Buffer.from(got.state, 'base64'), pixels: Buffer.from(got.pixels, 'base64') };
  }

  async close() {
    if (this.context) await this.context.close();
    if (this.server) this.server.close();
    for (const dir of [this.profile, this.downloads]) if (dir) fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The host's frame function on a saved state: RGB bytes, 720x400 x 3.
function hostFrame(tool, state, { standardFont = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-page-frame-'));
  try {
    fs.writeFileSync(path.join(dir, 'state'), state);
    const args = [...(standardFont ? ['--standard-font'] : []), path.join(dir, 'state'), path.join(dir, 'rgb')];
    const size = execFileSync(tool, args, { encoding: 'utf8' }).trim();
    return { size, rgb: fs.readFileSync(path.join(dir, 'rgb')) };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The pixels of a rectangle, RGB, from RGBA (the canvas) or RGB (the host).
function region(bytes, channels, x, y, width, height, frameWidth = 720) {
  const out = [];
  for (let row = y; row < y + height; row++) {
    for (let col = x; col < x + width; col++) {
      const at = (row * frameWidth + col) * channels;
      out.push(bytes[at], bytes[at + 1], bytes[at + 2]);
    }
  }
  return Buffer.from(out);
}

// A screenshot's pixels: {width, height, rgba} from an 8-bit RGB or RGBA
// PNG without interlace, as Chromium writes them.
function decodePng(png) {
  const zlib = require('zlib');
  let at = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at), type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0 || (body[9] !== 2 && body[9] !== 6)) throw new Error('an unexpected PNG');
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data)), stride = width * channels;
  const rows = Buffer.alloc(stride * height), rgba = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? rows[y * stride + x - channels] : 0, b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + x] = value & 0xFF;
    }
  }
  for (let i = 0; i < width * height; i++) {
    rows.copy(rgba, i * 4, i * channels, i * channels + 3);
    rgba[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 0xFF;
  }
  return { width, height, rgba };
}

// How many pixels differ between the canvas (RGBA) and the host (RGB).
function differingPixels(rgba, rgb) {
  let differ = 0;
  for (let i = 0, j = 0; j < rgb.length; i += 4, j += 3) {
    if (rgba[i] !== rgb[j] || rgba[i + 1] !== rgb[j + 1] || rgba[i + 2] !== rgb[j + 2]) differ++;
  }
  return differ;
}

module.exports = {
  PageSession, hostFrame, region, differingPixels, decodePng, chromiumPath, StateSize, CellsAt, FontAt, DacAt,
};
