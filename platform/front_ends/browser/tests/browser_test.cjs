// apply and history in the page, in headless Chromium: the intro, the coder
// form filled in and saved (the download checked byte for byte), Alt-X and
// the exit status; the canvas against the host's frame function for a
// screen of custom glyphs and for a step of a fade; start again; history.
//   PAGE_DIR=build-web/page VGA_STATE_FRAME=build-test/.../vga_state_frame \
//     node --test browser_test.cjs
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const { PageSession, hostFrame, region, differingPixels, decodePng, CellsAt } =
  require('../../../../test_support/page_session.cjs');

const pageDir = process.env.PAGE_DIR;
const frameTool = process.env.VGA_STATE_FRAME;
if (!pageDir || !frameTool) throw new Error('PAGE_DIR and VGA_STATE_FRAME must be set');

const CellWidth = 9, CellHeight = 16;

// The first cell (column, row, 0-based) on the screen that shows Character.
function cellOf(state, character) {
  for (let i = 0; i < 2000; i++) {
    if (state[CellsAt + 2 * i] === character.charCodeAt(0)) return { column: i % 80, row: Math.floor(i / 80) };
  }
  return null;
}

function cellPixels(bytes, channels, cell) {
  return region(bytes, channels, cell.column * CellWidth, cell.row * CellHeight, CellWidth, CellHeight);
}

// The canvas shows exactly what the host's frame function draws from the
// same state.
function assertFrameMatches(frame, what) {
  const host = hostFrame(frameTool, frame.state);
  assert.equal(host.size, '720 400', `${what}: picture size`);
  assert.equal(frame.pixels.length, 720 * 400 * 4, `${what}: canvas size`);
  assert.equal(differingPixels(frame.pixels, host.rgb), 0, `${what}: pixels that differ from the frame function`);
  return host;
}

// Waits until the screen shows the main menu (Text on it), faded in to the
// run's first palette.
function waitForMenu(page, text, timeout = 20000) {
  return page.waitForFunction((t) => {
    const watch = window.pcWatch;
    return watch.text.includes(t) && watch.palette === watch.fullPalette;
  }, text, { timeout, polling: 50 });
}

// Starts apply and opens the coder form from its menu.
async function openCoderForm(page) {
  await page.click('button[data-program="apply"]');
  await waitForMenu(page, 'COURiER', 20000);
  await page.waitForTimeout(300);
  await page.keyboard.press('Enter');
  await session.waitForText('Handle');
}

// Where the screen stands on the page, and its size.
function screenBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    return { x: box.x, y: box.y, width: box.width, height: box.height };
  });
}

let session;
test.before(async () => {
  session = await PageSession.open({ pageDir });
});
test.after(async () => {
  if (session) await session.close();
});

test('apply: intro, coder form saved as a download, Alt-X ends with status 0', async () => {
  const { page } = session;
  await session.load();
  await session.waitForText('iNiTiALiZiNG...');
  await session.waitForText('System Detected..');

  // The main menu, after the intro: its screen is drawn in the program's
  // own glyphs.
  await waitForMenu(page, 'Coder', 20000);
  await page.waitForTimeout(300);
  const menu = await session.frame('last');
  const host = assertFrameMatches(menu, 'the main menu');
  // One glyph of the program's own: the cell of the menu's first 'C' is
  // drawn from the loaded font, not the standard one.
  const cell = cellOf(menu.state, 'C');
  assert.ok(cell, 'a C on the menu screen');
  const standard = hostFrame(frameTool, menu.state, { standardFont: true });
  const shown = cellPixels(menu.pixels, 4, cell);
  assert.deepEqual(shown, cellPixels(host.rgb, 3, cell), 'the C cell as the frame function draws it');
  assert.notDeepEqual(shown, cellPixels(standard.rgb, 3, cell), 'the C cell is not the standard glyph');

  // Item 1, the coder form; a handle; F10 saves and offers the file.
  await page.keyboard.press('Enter');
  await session.waitForText('Handle');
  await page.waitForTimeout(200);
  // F1 has no help in a form: the field engine beeps, a square wave
  // through Web Audio (started by the first key).
  await page.evaluate(() => { window.pcWatch.tones = []; });
  await page.keyboard.press('F1');
  await page.waitForFunction(() => window.pcWatch.tones.length >= 2 && window.pcWatch.tones.at(-1) === 0);
  // (Woken by the tone from its rest, which began as it was made at the
  // first key.)
  await page.waitForFunction(() => window.pcPage.speaker.context.state === 'running');
  const speaker = await page.evaluate(() => ({
    tones: window.pcWatch.tones, state: window.pcPage.speaker.context.state,
    type: window.pcPage.speaker.oscillator.type,
  }));
  assert.deepEqual(speaker, { tones: [750, 0], state: 'running', type: 'square' });
  // Quiet a while, the speaker lets the audio device rest; the next beep
  // wakes it.
  await page.waitForFunction(() => window.pcPage.speaker.context.state === 'suspended');
  await page.keyboard.press('F1');
  await page.waitForFunction(() => window.pcWatch.tones.length >= 4 && window.pcWatch.tones.at(-1) === 0);
  await page.waitForFunction(() => window.pcPage.speaker.context.state === 'running');
  await page.keyboard.type('The Dark Lord');
  const before = await screenBox(page);
  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.press('F10');
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'TheD-cod.zor');
  const bytes = fs.readFileSync(await saved.path());
  assert.deepEqual(bytes, Buffer.from('The Dark Lord\r\n' + '\r\n'.repeat(12), 'latin1'));
  assert.deepEqual(await page.locator('#file-list a').allTextContents(), ['TheD-cod.zor']);
  // The first saved file does not move the screen.
  assert.deepEqual(await screenBox(page), before, 'the screen where it stood before the file came');

  // Back at the menu, Alt-X: the exit sequence fades out and ends with 0.
  await waitForMenu(page, 'Coder', 10000);
  await page.waitForTimeout(300);
  await page.evaluate(() => { window.pcWatch.fade = null; window.pcWatch.fullPalette = window.pcWatch.palette; });
  await page.keyboard.press('Alt+KeyX');
  await page.waitForFunction(() => window.pcPage.exitStatus !== null, null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.pcPage.exitStatus), 0);
  assert.match(await page.locator('#ended').innerText(), /apply ended with exit status 0\./);
  // Nor does the line saying how the run ended.
  assert.deepEqual(await screenBox(page), before, 'the screen where it stood before the run ended');
  // The keys went to the button that starts again; with no run to miss
  // them, the screen does not say it lacks them.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'start-again');
  assert.equal(await page.locator('#focus-note').isHidden(), true);

  // A step of the fade-out, through the half-faded DAC, as the frame
  // function draws it.
  const fade = await session.frame('fade');
  assert.ok(fade, 'a frame of the fade was shown');
  assertFrameMatches(fade, 'a faded palette step');
  assert.deepEqual(session.errors, []);
});

test('the page starts apply again, and runs history', async () => {
  const { page } = session;
  await page.evaluate(() => { window.pcWatch.text = ''; });
  await page.click('#start-again');
  await session.waitForText('iNiTiALiZiNG...');
  assert.equal(await page.locator('#ended').isHidden(), true);

  await page.click('button[data-program="history"]');
  await page.waitForFunction(() => window.pcPage.exitStatus !== null && window.pcPage.pc.program === 'history',
    null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => window.pcPage.exitStatus), 0);
  assert.match(await page.locator('#ended').innerText(), /history ended with exit status 0\./);
  assertFrameMatches(await session.frame('last'), 'the history screen');
  // Its fade-in, caught on the way.
  const fade = await session.frame('fade');
  assert.ok(fade, 'a frame of the fade-in was shown');
  assertFrameMatches(fade, 'a step of the fade-in');
  // Through the fades, no more pictures than the display's 70 a second:
  // each in a display frame of its own (the last, as the run ends, may
  // share the one before).
  const frames = await page.evaluate(() => window.pcWatch.frameNumbers);
  assert.ok(frames.length > 20, `${frames.length} pictures`);
  for (let i = 1; i < frames.length - 1; i++) {
    assert.ok(frames[i] > frames[i - 1], `pictures ${i - 1} and ${i} both in frame ${frames[i]}`);
  }
  assert.deepEqual(session.errors, []);
});

// The menu item the bar stands on: the item whose first letter has a
// background colour (the others stand on black).
function barItem(state, items) {
  for (const item of items) {
    const at = Buffer.from(state.subarray(CellsAt, CellsAt + 4000)).filter((_, i) => i % 2 === 0)
      .toString('latin1').indexOf(item);
    if (at >= 0 && (state[CellsAt + 2 * at + 1] & 0x70) !== 0) return item;
  }
  return null;
}

test('the mouse: a click on the screen takes it, moving it moves the menu bar', async () => {
  const { page } = session;
  await page.click('button[data-program="apply"]');
  await waitForMenu(page, 'COURiER', 20000);
  await page.waitForTimeout(300);
  const items = ['CODER', 'COURiER', 'MEMBER'];
  assert.equal(barItem((await session.frame('last')).state, items), 'CODER');

  const box = await page.locator('#screen').boundingBox();
  let x = box.x + box.width / 2, y = box.y + box.height / 2;
  await page.mouse.click(x, y);
  await page.waitForFunction(() => document.pointerLockElement === document.getElementById('screen'));
  // The click that took the mouse did not choose the item.
  await page.waitForTimeout(300);
  assert.equal(barItem((await session.frame('last')).state, items), 'CODER');
  assert.match(await session.screenText(), /COURiER/);

  // Down by a third of the screen's height, in small moves.
  for (let i = 0; i < 12; i++) {
    y += box.height / 36;
    await page.mouse.move(x, y);
  }
  await page.waitForFunction(() => window.pcPage.pc.events.length === 0);
  await page.waitForTimeout(300);
  assert.notEqual(barItem((await session.frame('last')).state, items), 'CODER');
  // Let the mouse go, as Esc does.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.pointerLockElement === null);
  assert.deepEqual(session.errors, []);
});

test('a handle typed on another layout: code page 437 in the file, UTF-8 in the download\'s name', async () => {
  const { page } = session;
  await openCoderForm(page);
  await page.waitForTimeout(200);
  // As a French keyboard types them: é on Digit2, ü (dead key, then u) on
  // BracketLeft and KeyU; the dead key itself types nothing.
  const cdp = await session.context.newCDPSession(page);
  const key = async (code, key, text) => {
    await cdp.send('Input.dispatchKeyEvent', { type: text ? 'keyDown' : 'rawKeyDown', code, key, text });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key });
  };
  await key('KeyD', 'D', 'D');
  await key('Digit2', '\u00e9', '\u00e9');
  await key('BracketLeft', 'Dead', undefined);
  await key('KeyU', '\u00fc', '\u00fc');
  const download = page.waitForEvent('download', { timeout: 10000 });
  await page.keyboard.press('F10');
  const saved = await download;
  assert.equal(saved.suggestedFilename(), 'D\u00e9\u00fc-cod.zor');
  const bytes = fs.readFileSync(await saved.path());
  assert.deepEqual(bytes, Buffer.concat([Buffer.from([0x44, 0x82, 0x81]), Buffer.from('\r\n'.repeat(13), 'latin1')]));
  await cdp.detach();
  assert.deepEqual(session.errors, []);
});

test('typed answers: the page asks before leaving or starting another program; the focus note', async () => {
  const { page } = session;
  await openCoderForm(page);
  // An empty form is nothing to lose.
  await page.waitForFunction(() => window.pcPage.pc.unsavedInput === false);
  const leaving = () => page.evaluate(() => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
  assert.equal(await leaving(), false);
  await page.keyboard.type('Zor');
  await page.waitForFunction(() => window.pcPage.pc.unsavedInput === true);
  assert.equal(await leaving(), true, 'the browser is asked to question leaving');
  // And a real reload: the browser asks; staying keeps the run and what
  // was typed.
  // (Without a question the page reloads, and no dialog comes.)
  const asked = new Promise((resolve) => {
    const timer = setTimeout(() => resolve('no question'), 10000);
    page.once('dialog', async (dialog) => {
      clearTimeout(timer);
      const type = dialog.type();
      await dialog.dismiss();
      resolve(type);
    });
  });
  await page.evaluate(() => { setTimeout(() => location.reload(), 0); });
  assert.equal(await asked, 'beforeunload');
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.pcPage.pc.program + ' ' + window.pcPage.pc.left), 'apply false');
  await session.waitForText('Zor');

  // Another program: the page's own question; refused, apply runs on.
  await page.evaluate(() => {
    window.asked = [];
    window.pcPage.confirmLeave = (text) => { window.asked.push(text); return false; };
  });
  await page.click('button[data-program="history"]');
  assert.equal((await page.evaluate(() => window.asked)).length, 1);
  assert.match((await page.evaluate(() => window.asked))[0], /typed answers/);
  assert.equal(await page.evaluate(() => window.pcPage.pc.program), 'apply');
  assert.equal(await page.evaluate(() => window.pcPage.pc.left), false);

  // Without the keys the screen says so; a click gives them back and does
  // not take the mouse.
  await page.click('h1');
  await page.waitForSelector('#focus-note', { state: 'visible' });
  const box = await page.locator('#screen').boundingBox();
  await page.mouse.click(box.x + 20, box.y + 20);
  await page.waitForSelector('#focus-note', { state: 'hidden' });
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => document.pointerLockElement), null);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'screen');

  // Agreed: history starts.
  await page.evaluate(() => { window.pcPage.confirmLeave = () => true; });
  await page.click('button[data-program="history"]');
  await page.waitForFunction(() => window.pcPage.pc.program === 'history');
  assert.deepEqual(session.errors, []);
});

// The state with its frame number made Frame.
function inFrame(state, frame) {
  const copy = Buffer.from(state);
  copy.writeBigUInt64LE(BigInt(frame), 0);
  return copy;
}

// The rectangle of the frame (x, y, w, h) whose pixels differ between two
// RGB pictures, and the colours the first has there.
function differingBox(a, b) {
  let left = 720, right = -1, top = 400, bottom = -1;
  const colours = new Set();
  for (let i = 0; i < 720 * 400; i++) {
    if (a[3 * i] === b[3 * i] && a[3 * i + 1] === b[3 * i + 1] && a[3 * i + 2] === b[3 * i + 2]) continue;
    const x = i % 720, y = Math.floor(i / 720);
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
    colours.add(a[3 * i] << 16 | a[3 * i + 1] << 8 | a[3 * i + 2]);
  }
  return { box: { x: left, y: top, w: right - left + 1, h: bottom - top + 1 }, colours: [...colours] };
}

test('waiting in a form, the cursor blinks over the canvas as the frame draws it, in both shapes; the program sleeps',
  async () => {
    const { page } = session;
    await openCoderForm(page);
    await page.keyboard.type('Zor');
    await session.waitForText('Zor');
    const shapes = [];
    for (const insert of [false, true]) {
      if (insert) {
        const before = JSON.stringify(await page.evaluate(() => window.pcPage.cursor));
        await page.keyboard.press('Insert');
        await page.waitForFunction((b) => JSON.stringify(window.pcPage.cursor) !== b, before);
      }
      const cursor = await (await page.waitForFunction(() => window.pcPage.cursor)).jsonValue();
      shapes.push(cursor.h);
      // What the frame function draws for this screen in a frame of each
      // phase differs in the cursor's lines alone: the page blinks exactly
      // those, in that colour, on the display's clock.
      const { state } = await session.frame('last');
      const shown = hostFrame(frameTool, inFrame(state, 0)).rgb, hidden = hostFrame(frameTool, inFrame(state, 8)).rgb;
      const drawn = differingBox(shown, hidden);
      assert.deepEqual(drawn.box, { x: cursor.x, y: cursor.y, w: cursor.w, h: cursor.h }, `insert ${insert}`);
      assert.deepEqual(drawn.colours, [cursor.rgb]);
      assert.deepEqual([cursor.phaseFrames, cursor.hz], [8, 70]);
      // Each frame the watch sees (the canvas, and the cursor over it as in
      // its frame) is the frame function's.
      assertFrameMatches(await session.frame('last'), `the form, insert ${insert}`);

      // On the screen: held in its shown phase, the cursor covers its lines
      // at the picture's scale in its colour; held hidden, the canvas shows
      // through.  Looked at in a dot of the cursor's lines that the canvas
      // shows in another colour, amid dots of that colour (so that the
      // scaling leaves it as it is).
      const colourAt = (rgb, x, y) => rgb[3 * (y * 720 + x)] << 16 | rgb[3 * (y * 720 + x) + 1] << 8 | rgb[3 * (y * 720 + x) + 2];
      let spot = null;
      for (let y = cursor.y; !spot && y < cursor.y + cursor.h; y++) {
        for (let x = cursor.x; !spot && x < cursor.x + cursor.w; x++) {
          const around = [-1, 0, 1].flatMap((dy) => [-1, 0, 1].map((dx) => colourAt(hidden, x + dx, y + dy)));
          if (around.every((c) => c === around[0]) && around[0] !== cursor.rgb) spot = { x, y, colour: around[0] };
        }
      }
      assert.ok(spot, 'a dot to look at');
      const look = async (phase) => {
        await page.evaluate((p) => window.pcPage.holdCursor(p), phase);
        await page.waitForFunction((p) => window.pcPage.cursorHeld === p, phase);
        const boxes = await page.evaluate(() => {
          const box = (id) => {
            const b = document.getElementById(id).getBoundingClientRect();
            return { x: b.x, y: b.y, width: b.width, height: b.height };
          };
          return { screen: box('screen'), cursor: box('cursor') };
        });
        // The spot's centre, in the screenshot's pixels.
        const scaleX = boxes.screen.width / 720, scaleY = boxes.screen.height / 400;
        const centre = {
          x: Math.floor(boxes.screen.x + (spot.x + 0.5) * scaleX), y: Math.floor(boxes.screen.y + (spot.y + 0.5) * scaleY),
        };
        // A frame drawn after the worker's (two, to be sure it is shown).
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const shot = decodePng(await page.screenshot({ clip: { x: centre.x, y: centre.y, width: 1, height: 1 } }));
        return { boxes, scaleX, scaleY, pixel: shot.rgba[0] << 16 | shot.rgba[1] << 8 | shot.rgba[2] };
      };
      const on = await look('shown');
      const expected = {
        x: on.boxes.screen.x + cursor.x * on.scaleX, y: on.boxes.screen.y + cursor.y * on.scaleY,
        width: cursor.w * on.scaleX, height: cursor.h * on.scaleY,
      };
      for (const key of ['x', 'y', 'width', 'height'])
        // (to the layout's 1/64 of a pixel)
        assert.ok(Math.abs(on.boxes.cursor[key] - expected[key]) < 0.05, `${key}: ${JSON.stringify(on.boxes)}`);
      assert.equal(on.pixel.toString(16), cursor.rgb.toString(16), 'the cursor in its colour');
      const off = await look('hidden');
      assert.equal(off.pixel.toString(16), spot.colour.toString(16), 'the canvas under the hidden cursor');
      await page.evaluate(() => window.pcPage.holdCursor(null));
    }
    assert.notEqual(shapes[0], shapes[1], 'Insert changes the cursor\'s shape');

    // Meanwhile the program sleeps: no picture is drawn for the blink, and
    // the run wakes only at the wait's limit (a second).
    await page.evaluate(() => {
      window.counted = { pictures: 0, waits: 0 };
      const pc = window.pcPage.pc, present = pc.present.bind(pc), wait = pc.waitForEvent.bind(pc);
      pc.present = (...args) => { window.counted.pictures++; present(...args); };
      pc.waitForEvent = (ms) => { window.counted.waits++; return wait(ms); };
    });
    await page.waitForTimeout(1500);
    const counted = await page.evaluate(() => window.counted);
    assert.equal(counted.pictures, 0);
    assert.ok(counted.waits <= 3, `${counted.waits} wakes in 1.5 s`);
    assert.deepEqual(session.errors, []);
  });

test('the screen fills its room in its shape, the canvas a whole multiple of the frame', async () => {
  const { page } = session;
  const cases = [
    // viewport, square pixels, what else takes room under the screen
    [1920, 1080, false, 0], [1366, 768, false, 0], [800, 600, false, 0],
    [1920, 1080, true, 0], [1366, 768, true, 0], [800, 600, true, 0],
    // Lines under the screen that take room without a window resize (a
    // long list of saved files wraps): the screen follows its room.
    [1366, 768, false, 12], [800, 600, true, 12],
  ];
  for (const [width, height, square, lines] of cases) {
    const what = `${width}x${height}${square ? ', square pixels' : ''}${lines ? `, ${lines} lines more` : ''}`;
    await page.setViewportSize({ width, height });
    await page.evaluate(([square, lines]) => {
      const box = document.getElementById('square-pixels');
      if (box.checked !== square) box.click();
      document.getElementById('extra-lines')?.remove();
      if (lines) {
        const extra = document.createElement('div');
        extra.id = 'extra-lines';
        extra.innerHTML = 'a line<br>'.repeat(lines);
        document.querySelector('main').append(extra);
      }
    }, [square, lines]);
    // Laid out again once the room has settled (a frame or two).
    await page.waitForFunction(() => {
      const room = document.getElementById('monitor').getBoundingClientRect();
      const shown = window.pcPage.shown;
      return shown.width <= Math.floor(room.width) && shown.height <= Math.floor(room.height) &&
             (shown.width === Math.floor(room.width) || shown.height === Math.floor(room.height));
    }, null, { timeout: 5000 }).catch(() => {});
    const got = await page.evaluate(() => {
      const room = document.getElementById('monitor').getBoundingClientRect();
      const screen = document.getElementById('screen').getBoundingClientRect();
      const button = document.querySelector('button[data-program="apply"]').getBoundingClientRect();
      return {
        room: { w: Math.floor(room.width), h: Math.floor(room.height) }, shown: window.pcPage.shown,
        screenTop: screen.top, buttonBottom: button.bottom,
      };
    });
    const { room, shown } = got;
    // Its shape, inside the room and touching it on one side, never a
    // floored whole scale; never over the buttons above.
    assert.ok(shown.width <= room.w && shown.height <= room.h, `${what}: ${JSON.stringify(got)}`);
    assert.ok(shown.width === room.w || shown.height === room.h, `${what}: ${JSON.stringify(got)}`);
    const [shapeW, shapeH] = square ? [720, 400] : [4, 3];
    assert.ok(Math.abs(shown.width * shapeH - shown.height * shapeW) <= Math.max(shapeW, shapeH) * 2,
      `${what}: shape ${JSON.stringify(shown)}`);
    assert.ok(got.screenTop >= got.buttonBottom, `${what}: the screen over the buttons ${JSON.stringify(got)}`);
    assert.equal(shown.canvasWidth % 720, 0);
    assert.equal(shown.canvasHeight % 400, 0);
    assert.ok(shown.canvasWidth >= shown.width && shown.canvasHeight >= shown.height);
  }
  await page.evaluate(() => {
    document.getElementById('extra-lines')?.remove();
    const box = document.getElementById('square-pixels');
    if (box.checked) box.click();
  });
  await page.setViewportSize({ width: 1280, height: 800 });
});
