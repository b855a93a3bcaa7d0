// Which of Alt-D, Alt-E and F10 the browser takes for itself, tried in a
// real (headed) Chromium window with real X key events from xdotool: on a
// plain page that only listens, on the page in its window, and on the page
// in full screen. After each key an ordinary key (q) is typed: when it
// reaches the page, the page kept the keyboard; when it does not, the
// browser took the key (its address bar or its menu has the keyboard).
// Prints what it saw, asserts nothing.
//   xvfb-run -s '-screen 0 1280x1024x24' env PAGE_DIR=build-web/page \
//     NODE_PATH=build-node/node_modules node browser_shortcuts_probe.cjs
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { chromium } = require('playwright-core');
const { servePage } = require('../serve_page.cjs');
const { chromiumPath } = require('./page_session.cjs');

const pageDir = process.env.PAGE_DIR;
if (!pageDir || !process.env.DISPLAY) throw new Error('PAGE_DIR and DISPLAY must be set');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8' }).trim();

// Keeps every keydown the document sees.
function listen() {
  window.seen = [];
  document.addEventListener('keydown', (event) => window.seen.push(event.code), true);
}

async function probe(url, plain, fullScreen) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pc-page-probe-'));
  const args = ['--no-first-run', '--disable-gpu', '--window-position=0,0', '--window-size=1200,900'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: false, args, viewport: null,
  });
  try {
    const page = context.pages()[0];
    await page.addInitScript(listen);
    await page.goto(url);
    if (plain) {
      await page.setContent('<canvas id="screen" tabindex="0" width="720" height="400"></canvas>');
      await page.evaluate(listen);
    }
    await sleep(2000);
    const windows = xdotool('search', '--onlyvisible', '--class', 'chromium').split('\n');
    const xWindow = windows[windows.length - 1];
    // The screen's middle, on the X screen.
    const box = await page.locator('#screen').boundingBox();
    const at = await page.evaluate(() => ({
      x: window.screenX + (window.outerWidth - window.innerWidth) / 2, y: window.screenY + window.outerHeight - window.innerHeight,
    }));
    const x = String(Math.round(at.x + box.x + box.width / 2)), y = String(Math.round(at.y + box.y + box.height / 2));
    const giveKeys = async () => {
      xdotool('key', 'Escape');
      await sleep(300);
      xdotool('key', 'Escape');
      await sleep(300);
      xdotool('windowfocus', '--sync', xWindow);
      xdotool('mousemove', x, y, 'click', '1');
      await sleep(500);
      await page.evaluate(() => { window.seen = []; });
    };
    await giveKeys();
    if (fullScreen) {
      xdotool('key', 'alt+Return');
      await sleep(1500);
      if (!(await page.evaluate(() => document.fullscreenElement !== null))) console.log('  (full screen did not come)');
    }
    const where = plain ? 'a plain page' : fullScreen ? 'the page in full screen' : 'the page in its window';
    for (const [key, name] of [['alt+d', 'Alt-D'], ['alt+e', 'Alt-E'], ['F10', 'F10']]) {
      await page.evaluate(() => { window.seen = []; });
      xdotool('key', key);
      await sleep(700);
      xdotool('key', 'q');
      await sleep(500);
      const seen = await page.evaluate(() => window.seen);
      const kept = seen.includes('KeyQ');
      console.log(`${where}: ${name} ${kept ? 'stays with the page' : 'is taken by the browser'} (the page saw ${seen.join(' ') || 'nothing'})`);
      if (!fullScreen) await giveKeys();
    }
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

(async () => {
  const server = await servePage(pageDir);
  try {
    const url = `http://127.0.0.1:${server.address().port}/`;
    console.log(execFileSync(chromiumPath(), ['--version'], { encoding: 'utf8' }).trim());
    await probe(url, true, false);
    await probe(url, false, false);
    await probe(url, false, true);
  } finally {
    server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
