// The web page's figures: its size (each file and together, as served and
// gzipped), its time to the first menu in headless Chromium (from the start
// of the page's navigation to the menu's first painted frame, with an empty
// cache and with the files cached), and the browser's main-thread work while
// the menu waits for a key.
//   node bench/web/page_bench.mjs [PAGE_FOLDER (build-web/page)] [RUNS (7)]
// Build the page first (./web.sh); the browser and playwright-core come with
// ./setup.sh tests.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { launchChromium, servePage } from '../../tests/web/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const folder = process.argv[2] || path.join(here, '../../build-web/page');
const runs = Number(process.argv[3] || 7);
const kPageFiles = ['index.html', 'page.js', 'morvikanta.js', 'morvikanta.wasm'];
const kDriverFile = 'EGAVGA.BGI';

const kb = n => `${(n / 1024).toFixed(1)} KiB`;
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Sizes.
console.log(`The page in ${folder}:`);
console.log(`  ${'file'.padEnd(30)} ${'served'.padStart(10)} ${'gzipped (level 6)'.padStart(18)}`);
const line = (what, served, gzipped) => console.log(`  ${what.padEnd(30)} ${kb(served).padStart(10)} ${kb(gzipped).padStart(18)}`);
const total = { served: 0, gzipped: 0 };
for (const name of [...kPageFiles, kDriverFile]) {
  const bytes = fs.readFileSync(path.join(folder, name));
  const gzipped = zlib.gzipSync(bytes, { level: 6 }).length;
  if (name === kDriverFile) line('page, script and WebAssembly', total.served, total.gzipped);
  line(name, bytes.length, gzipped);
  total.served += bytes.length;
  total.gzipped += gzipped;
}
line('all that the page fetches', total.served, total.gzipped);

const server = await servePage(folder);
const browser = await launchChromium();
try {
  const menuShown = async page => {
    await page.waitForFunction(() => window.morvikanta && window.morvikanta.firstMenuMs() !== null, null, { timeout: 30000 });
    return page.evaluate(() => window.morvikanta.firstMenuMs());
  };
  const cold = [], warm = [];
  for (let i = 0; i < runs; ++i) {
    const context = await browser.newContext();  // an empty cache
    const page = await context.newPage();
    await page.goto(server.url);
    cold.push(await menuShown(page));
    await page.reload();
    warm.push(await menuShown(page));
    await context.close();
  }
  const show = (what, values, digits = 0) =>
    console.log(`${what}: median ${median(values).toFixed(digits)} ms (min ${Math.min(...values).toFixed(digits)}, ` +
                `max ${Math.max(...values).toFixed(digits)}; ${values.length} runs)`);
  show('Time to the first menu, empty cache', cold);
  show('Time to the first menu, files cached', warm);

  // The menu waits for a key: how much the browser's main thread works.
  const page = await browser.newPage();
  await page.goto(server.url);
  await menuShown(page);

  // From a key (its event's time) to the canvas showing what it did: the
  // menu's '1' switches the strategy and the menu is drawn again.
  await page.evaluate(() => window.addEventListener('keydown', e => { window.keyAt = e.timeStamp; }, true));
  const latencies = [];
  for (let i = 0; i < 30; ++i) {
    await page.keyboard.press('1');
    await page.waitForFunction(() => window.morvikanta.lastShowMs() > window.keyAt, null, { timeout: 5000 });
    latencies.push(await page.evaluate(() => window.morvikanta.lastShowMs() - window.keyAt));
    await new Promise(resolve => setTimeout(resolve, 50));
  }
  show('Key to frame (the menu redrawn)', latencies, 2);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const work = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map(m => [m.name, m.value]));
  };
  const before = await work();
  const seconds = 5;
  await new Promise(resolve => setTimeout(resolve, seconds * 1000));
  const after = await work();
  const perSecond = name => (((after[name] - before[name]) * 1000) / seconds).toFixed(2);
  console.log(`While the menu waits for a key: ${perSecond('TaskDuration')} ms of main-thread tasks per second ` +
              `(${perSecond('ScriptDuration')} ms of them script), over ${seconds} s`);
} finally {
  await browser.close();
  await server.close();
}
