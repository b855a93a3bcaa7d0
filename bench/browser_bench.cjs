// Figures of the page, printed, never checked: the size of each program's
// .wasm and .js after gzip, the time from loading the page to the intro's
// first line, and the CPU the page costs while apply waits at the main menu
// and in a form, there with the cursor blinking over the canvas and with
// the blink drawn into it (the page's main thread by Chromium's own count,
// and every Chromium process by the kernel's, also by kind of process),
// beside a plain page whose text caret blinks in the same Chromium.
//   PAGE_DIR=build-web/page VGA_STATE_FRAME=... node bench/browser_bench.cjs [idle seconds]
'use strict';
const fs = require('fs');
const zlib = require('zlib');
const { PageSession } = require('../test_support/page_session.cjs');

const pageDir = process.env.PAGE_DIR;
if (!pageDir) throw new Error('PAGE_DIR must be set');
const idleSeconds = Number(process.argv[2] || 10);

function gzipSize(file) {
  return zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
}

// CPU seconds (user + system) of every process whose command line names
// Marker (the browser's fresh profile folder), in all and by the kind of
// process (browser, gpu-process, renderer, utility).
function processCpu(marker) {
  const ticks = 100;  // USER_HZ
  const cpu = { total: 0, kinds: {} };
  for (const pid of fs.readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const command = fs.readFileSync(`/proc/${pid}/cmdline`, 'latin1');
      if (!command.includes(marker)) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const seconds = (Number(fields[11]) + Number(fields[12])) / ticks;
      const kind = (command.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
      cpu.total += seconds;
      cpu.kinds[kind] = (cpu.kinds[kind] || 0) + seconds;
    } catch {}
  }
  return cpu;
}

async function mainThreadSeconds(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

// The CPU a page costs while it waits Seconds: its main thread, and every
// Chromium process of the browser run on Profile.
async function idleCost(page, profile, cdp, seconds) {
  const thread0 = await mainThreadSeconds(cdp), process0 = processCpu(profile);
  await page.waitForTimeout(seconds * 1000);
  const thread1 = await mainThreadSeconds(cdp), process1 = processCpu(profile);
  const kinds = Object.keys(process1.kinds).map((kind) => `${kind} ${(process1.kinds[kind] - (process0.kinds[kind] || 0)).toFixed(2)}`);
  return { thread: thread1 - thread0, processes: process1.total - process0.total, kinds: kinds.join(', ') };
}

(async () => {
  console.log('size after gzip -9 (target: .wasm + .js under 100 KB together)');
  for (const program of ['apply', 'history']) {
    const wasm = gzipSize(`${pageDir}/${program}.wasm`), js = gzipSize(`${pageDir}/${program}.js`);
    console.log(`  ${program}: .wasm ${(wasm / 1024).toFixed(1)} KB + .js ${(js / 1024).toFixed(1)} KB = ` +
                `${((wasm + js) / 1024).toFixed(1)} KB`);
  }
  const page = ['pc_page.js', 'pc_cursor.js', 'index.html', 'pc_page.css']
    .reduce((sum, name) => sum + gzipSize(`${pageDir}/${name}`), 0);
  console.log(`  the page itself (html, css, scripts): ${(page / 1024).toFixed(1)} KB`);

  const session = await PageSession.open({ pageDir });
  try {
    // The measures, each in a tab of its own, closed before the next (so
    // that its processes end): what a page waiting for typing costs, by its
    // own blinking caret in a text field, in this same Chromium; and the
    // least a page can cost showing the display's cursor blink, a bare
    // canvas changing one cell as often (every 8 frames of 70 Hz).
    const measure = async (html) => {
      const tab = await session.context.newPage();
      try {
        const tabCdp = await session.context.newCDPSession(tab);
        await tabCdp.send('Performance.enable');
        await tab.setContent(html);
        await tab.waitForTimeout(1000);
        return await idleCost(tab, session.profile, tabCdp, idleSeconds);
      } finally {
        await tab.close();
      }
    };
    const plain = await measure('<!DOCTYPE html><input autofocus size="40" value="a text field">');
    console.log(`a plain page waiting ${idleSeconds} s, its text caret blinking: page main thread ` +
                `${plain.thread.toFixed(3)} CPU-s, all Chromium processes ${plain.processes.toFixed(2)} CPU-s; ` +
                `by process: ${plain.kinds}`);
    const bare = await measure('<!DOCTYPE html><canvas width="720" height="400"></canvas><script>' +
      'const c = document.querySelector("canvas").getContext("2d"); let on = false;' +
      'setInterval(() => { on = !on; c.fillStyle = on ? "#aaa" : "#000"; c.fillRect(45, 48, 9, 16); }, 8000 / 70);' +
      '</script>');
    console.log(`a bare canvas changing one cell every 8 frames of 70 Hz for ${idleSeconds} s: page main thread ` +
                `${bare.thread.toFixed(3)} CPU-s, all Chromium processes ${bare.processes.toFixed(2)} CPU-s ` +
                `(${(bare.processes / plain.processes).toFixed(1)} times the plain page's)`);

    // apply at the main menu, waiting for a key; then in the coder form,
    // the cursor blinking. Each in a fresh tab, as the plain page is, so
    // that nothing left of an earlier page counts.
    const measureApply = async (label, cursorOnCanvas) => {
      const tab = await session.openTab();
      try {
        await tab.load();
        if (cursorOnCanvas) {
          await tab.waitForText('Coder', 30000);
          await tab.page.evaluate(() => {
            window.pcWatch.text = '';
            window.pcPage.cursorOnCanvas = true;
            window.pcPage.run('apply');
          });
        }
        await tab.waitForText('Coder', 30000);
        // Settled first: the browser compiles the module's code again,
        // faster, in the background after a load.
        await tab.page.waitForTimeout(3000);
        const cdp = await session.context.newCDPSession(tab.page);
        await cdp.send('Performance.enable');
        const idle = async (where) => {
          // Without the watch, which copies every frame out of the canvas.
          await tab.page.evaluate(() => { window.pcPage.onState = null; });
          const frames0 = await tab.page.evaluate(() => window.pcPage.framesShown);
          const cost = await idleCost(tab.page, session.profile, cdp, idleSeconds);
          const frames1 = await tab.page.evaluate(() => window.pcPage.framesShown);
          console.log(`apply waiting ${idleSeconds} s ${where}: page main thread ` +
                      `${cost.thread.toFixed(3)} CPU-s, all Chromium processes ${cost.processes.toFixed(2)} CPU-s ` +
                      `(${(cost.processes / plain.processes).toFixed(1)} times the plain page's; target at most 2), ` +
                      `${frames1 - frames0} frames drawn; by process: ${cost.kinds}`);
        };
        if (!cursorOnCanvas) await idle('at the main menu');
        await tab.page.keyboard.press('Enter');
        await tab.page.waitForTimeout(1000);
        await idle(label);
      } finally {
        await tab.close();
      }
    };
    await measureApply('in the coder form (cursor blinking)', false);
    // The same with the cursor's blink drawn into the canvas at each phase,
    // as the page does where it cannot blink it over the canvas.
    await measureApply('in the coder form, the blink drawn into the canvas', true);

    const times = [];
    for (let i = 0; i < 5; i++) {
      await session.load();
      await session.waitForText('iNiTiALiZiNG...');
      times.push(await session.page.evaluate(() => window.pcWatch.firstLineMs));
    }
    times.sort((a, b) => a - b);
    console.log(`page load to the intro's first line: median ${times[2].toFixed(0)} ms ` +
                `(of 5 loads: ${times.map((t) => t.toFixed(0)).join(', ')} ms; from navigation start)`);
  } finally {
    await session.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
