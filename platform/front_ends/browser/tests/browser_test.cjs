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
const { PageSession, hostFrame, region, differingPixels, CellsAt } = require('./page_session.cjs');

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
  await page.click('button[data-program="apply"]');
  await waitForMenu(page, 'COURiER', 20000);
  await page.waitForTimeout(300);
  await page.keyboard.press('Enter');
  await session.waitForText('Handle');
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
  await page.click('button[data-program="apply"]');
  await waitForMenu(page, 'COURiER', 20000);
  await page.waitForTimeout(300);
  await page.keyboard.press('Enter');
  await session.waitForText('Handle');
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
  // Waiting in the form, the cursor blinks: each picture sent is its one
  // cell, 9 x 16 dots.
  await session.waitForText('Zor');
  await page.evaluate(() => {
    window.sent = [];
    const pc = window.pcPage.pc, present = pc.present.bind(pc);
    pc.present = (rgba, width, height, x, y, w, h) => {
      window.sent.push([x, y, w, h]);
      present(rgba, width, height, x, y, w, h);
    };
  });
  await page.waitForFunction(() => window.sent.length >= 5);
  const cursor = (await page.evaluate(() => window.sent)).slice(1);
  for (const rect of cursor) assert.deepEqual(rect, cursor[0]);
  assert.deepEqual(cursor[0].slice(2), [9, 16]);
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
