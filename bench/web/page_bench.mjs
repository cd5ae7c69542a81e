// The web page's figures: its size (each file, as served and gzipped, and
// what the page loads before its first menu), its time to the first menu in
// headless Chromium (from the start of the page's navigation to the menu's
// first painted frame) with an empty cache and with the files cached, the
// same on a phone's link (Chromium's throttling: 1.6 Mbit/s down, 750 kbit/s
// up, 150 ms round trip, the processor slowed 4 times), a key's time to its
// frame, and the browser's main-thread work while the menu waits for a key.
//   node bench/web/page_bench.mjs [PAGE_FOLDER (build-web/page)] [RUNS (7)]
// The files are served gzipped, as a web server on the internet sends them.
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
// A phone's link and processor, as Chromium's tools emulate them.
const kPhone = { latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8, cpuSlowdown: 4 };

const kb = n => `${(n / 1024).toFixed(1)} KiB`;
const median = values => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const show = (what, values, digits = 0) =>
  console.log(`${what}: median ${median(values).toFixed(digits)} ms (min ${Math.min(...values).toFixed(digits)}, ` +
              `max ${Math.max(...values).toFixed(digits)}; ${values.length} runs)`);

const server = await servePage(folder, { gzip: true });
const browser = await launchChromium();
try {
  const menuShown = async page => {
    await page.waitForFunction(() => window.morvikanta && window.morvikanta.firstMenuMs() !== null, null, { timeout: 60000 });
    return page.evaluate(() => window.morvikanta.firstMenuMs());
  };

  // A first visit with an empty cache: its time to the first menu, and the
  // files fetched before it with the bytes they took on the wire (headers
  // too). `phone`: on a phone's link and processor.
  const firstVisit = async phone => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const tools = await context.newCDPSession(page);
    const sent = new Map(), fetched = [];
    tools.on('Network.requestWillBeSent', e => sent.set(e.requestId, { url: e.request.url, at: e.wallTime * 1000 }));
    tools.on('Network.loadingFinished', e => {
      if (sent.has(e.requestId)) fetched.push({ ...sent.get(e.requestId), bytes: e.encodedDataLength });
    });
    await tools.send('Network.enable');
    if (phone) {
      await tools.send('Network.emulateNetworkConditions', { offline: false, latency: kPhone.latency,
                                                             downloadThroughput: kPhone.downloadThroughput,
                                                             uploadThroughput: kPhone.uploadThroughput });
      await tools.send('Emulation.setCPUThrottlingRate', { rate: kPhone.cpuSlowdown });
    }
    await page.goto(server.url);
    const ms = await menuShown(page);
    const menuAt = await page.evaluate(() => performance.timeOrigin + window.morvikanta.firstMenuMs());
    // What the service worker keeps for offline play is fetched after the
    // first menu.
    const before = fetched.filter(f => f.at <= menuAt);
    return { ms, context, page, files: before.map(f => new URL(f.url).pathname), wire: before.reduce((s, f) => s + f.bytes, 0) };
  };

  // The files any first visit fetched before its first menu.
  const loadedNames = new Set();
  const cold = [], warm = [];
  for (let i = 0; i < runs; ++i) {
    const visit = await firstVisit(false);
    cold.push(visit.ms);
    visit.files.forEach(name => loadedNames.add(name === '/' ? 'index.html' : name.slice(1)));
    await visit.page.reload();
    warm.push(await menuShown(visit.page));
    await visit.context.close();
  }
  const phone = [], phoneWire = [], phoneRequests = [];
  for (let i = 0; i < Math.min(runs, 5); ++i) {
    const visit = await firstVisit(true);
    phone.push(visit.ms);
    phoneWire.push(visit.wire);
    phoneRequests.push(visit.files.length);
    visit.files.forEach(name => loadedNames.add(name === '/' ? 'index.html' : name.slice(1)));
    await visit.context.close();
  }

  // Sizes: every file of the page, and the ones it loads before its first menu.
  console.log(`The page in ${folder}:`);
  console.log(`  ${'file'.padEnd(30)} ${'served'.padStart(10)} ${'gzipped (level 6)'.padStart(18)}`);
  const line = (what, served, gzipped) => console.log(`  ${what.padEnd(30)} ${kb(served).padStart(10)} ${kb(gzipped).padStart(18)}`);
  const total = { served: 0, gzipped: 0 };
  for (const name of fs.readdirSync(folder).sort()) {
    const bytes = fs.readFileSync(path.join(folder, name));
    const gzipped = zlib.gzipSync(bytes, { level: 6 }).length;
    line(`${name}${loadedNames.has(name) ? ' *' : ''}`, bytes.length, gzipped);
    if (loadedNames.has(name)) {
      total.served += bytes.length;
      total.gzipped += gzipped;
    }
  }
  console.log(`  (* loaded before the first menu: ${[...loadedNames].join(', ')})`);
  line('loaded before the first menu', total.served, total.gzipped);

  show('Time to the first menu, empty cache', cold);
  show('Time to the first menu, files cached', warm);
  show(`Time to the first menu on a phone's link (${kPhone.downloadThroughput * 8 / 1e6} Mbit/s, ${kPhone.latency} ms ` +
       `round trip, processor ${kPhone.cpuSlowdown}x slower), empty cache`, phone);
  console.log(`  on the wire before it: ${median(phoneRequests)} requests, ${kb(median(phoneWire))} (headers included)`);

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
