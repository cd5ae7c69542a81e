// The page as an offline app, in headless Chromium, served as the README
// serves it (python3 -m http.server):
//   node offline_in_chromium.mjs PAGE_FOLDER WEB_SOURCE_FOLDER CMAKE
// A first visit: the service worker takes the page over and keeps every file
// of it, and the browser finds nothing against installing it. Offline (the browser told so and the server stopped): a reload
// brings the menu, and a game plays. A new build (a file changed, the worker
// written again as the build writes it): once the old page is closed, the
// new worker serves the new files and the old ones are gone.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchChromium } from './browser.mjs';

const [pageFolder, webSource, cmake] = process.argv.slice(2);
if (!cmake) {
  console.error('usage: node offline_in_chromium.mjs PAGE_FOLDER WEB_SOURCE_FOLDER CMAKE');
  process.exit(2);
}
const kTimeoutMs = 20000;

let passed = 0, failed = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
  if (ok) ++passed;
  else ++failed;
  return ok;
}

// python3's static file server on `port` (0: any free one), resolved once it
// says it serves; { port, stop() }.
function serve(folder, port) {
  const server = spawn('python3', ['-u', '-m', 'http.server', String(port), '--bind', '127.0.0.1', '--directory', folder],
                       { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.once('exit', status => reject(new Error(`python3 -m http.server ended with ${status}: ${said}`)));
    server.stdout.on('data', data => {
      said += data;
      const serving = /Serving HTTP on \S+ port (\d+)/.exec(said);
      if (!serving) return;
      server.removeAllListeners('exit');
      server.stdout.removeAllListeners('data').resume();
      resolve({
        port: Number(serving[1]),
        stop: () => new Promise(done => {
          server.once('exit', done);
          server.kill();
        }),
      });
    });
  });
}

// The page's own copy, so that a new build of it can be made here.
const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'morvikanta-offline-'));
fs.cpSync(pageFolder, folder, { recursive: true });
let server = await serve(folder, 0);
const url = `http://127.0.0.1:${server.port}/`;
const browser = await launchChromium();
try {
  const context = await browser.newContext();
  const problems = [];
  const open = async () => {
    const page = await context.newPage();
    page.on('pageerror', error => problems.push(String(error)));
    await page.goto(url);
    return page;
  };
  const until = (page, predicate, arg) => page.waitForFunction(predicate, arg, { timeout: kTimeoutMs });
  // Waits until the program waits for `wait` for a key, after `since` such waits.
  const waitFor = (page, wait, since) =>
    until(page, ([w, s]) => window.morvikanta.state().wait === w && window.morvikanta.state().keyWaits > s, [wait, since]);
  const waits = page => page.evaluate(() => window.morvikanta.state().keyWaits);
  const kept = page => page.evaluate(async () => {
    const names = await caches.keys();
    const files = {};
    for (const name of names) files[name] = (await (await caches.open(name)).keys()).map(r => new URL(r.url).pathname).sort();
    return files;
  });

  // The first visit.
  let page = await open();
  await waitFor(page, 'Menu', -1);
  await until(page, () => navigator.serviceWorker.controller !== null);
  const files = fs.readdirSync(folder).filter(name => name !== 'service-worker.js').map(name => '/' + name);
  const first = await kept(page);
  const firstName = Object.keys(first)[0];
  check(Object.keys(first).length === 1 && /^morvikanta-[0-9a-f]{16}$/.test(firstName),
        `one cache, named after the build: ${Object.keys(first).join()}`);
  check(JSON.stringify(first[firstName]) === JSON.stringify(['/', ...files].sort()),
        `it keeps every file of the page: ${first[firstName].join(' ')}`);

  // What the browser would say against installing it as an app, but that
  // the test's profile is a private one.
  const tools = await context.newCDPSession(page);
  const manifest = await tools.send('Page.getAppManifest');
  const { installabilityErrors } = await tools.send('Page.getInstallabilityErrors');
  const against = [...manifest.errors.map(e => e.message), ...installabilityErrors.map(e => e.errorId).filter(id => id !== 'in-incognito')];
  check(against.length === 0, `the browser can install it as an app${against.length ? ': ' + against.join('; ') : ''}`);

  // Offline: a reload, the menu, a game and a move.
  await context.setOffline(true);
  await server.stop();
  await page.reload();
  await waitFor(page, 'Menu', -1);
  check(true, 'offline, the reloaded page shows the menu');
  let w = await waits(page);
  await page.keyboard.press('Enter');
  await waitFor(page, 'Move', w);
  w = await waits(page);
  await page.keyboard.press('d');
  await waitFor(page, 'Move', w);
  check(await page.evaluate(() => window.morvikanta.ended() === null), 'offline, a game starts and the computer answers a move');
  // A link that holds a recording plays offline too (what follows '#' never
  // reaches a server).
  const recording = Buffer.from('clock 00:00:00.00\n{wait 50}\\x0D\n{wait 400}d\nend 5000\n');
  page.once('dialog', dialog => dialog.accept());  // the game in play ends
  await page.goto(page.url().replace(/#.*$/, '') + '#t=' + recording.toString('base64url'));
  await page.waitForFunction(() => window.morvikanta.watching() !== null, null, { timeout: kTimeoutMs });
  check(true, 'offline, a link\'s recording plays');

  // A new build: index.html changed, the worker written again as the build does.
  fs.appendFileSync(path.join(folder, 'index.html'), '<!-- the next build -->\n');
  execFileSync(cmake, [`-DPAGE=${folder}`, `-DTEMPLATE=${path.join(webSource, 'service-worker.js')}`,
                       '-P', path.join(webSource, 'offline.cmake')]);
  server = await serve(folder, server.port);
  await context.setOffline(false);
  // The browser looks for a new worker at each visit; this asks at once.
  await page.evaluate(() => navigator.serviceWorker.getRegistration().then(r => r.update()));
  await until(page, () => navigator.serviceWorker.getRegistration().then(r => r.waiting !== null));
  const both = Object.keys(await kept(page));
  check(both.length === 2 && both.includes(firstName), `the new build is kept beside the one in use: ${both.join()}`);
  // With the old page closed the new worker takes over, when the browser
  // gets to it: the browser's tools tell the workers' states.
  const watcher = await context.newPage();
  const watching = await context.newCDPSession(watcher);
  const states = new Map();
  let tookOver;
  const takenOver = new Promise(resolve => { tookOver = resolve; });
  watching.on('ServiceWorker.workerVersionUpdated', ({ versions }) => {
    for (const v of versions) states.set(v.versionId, v.status);
    const all = [...states.values()];
    if (all.includes('redundant') && all.filter(status => status === 'activated').length === 1) tookOver();
  });
  await watching.send('ServiceWorker.enable');
  await page.close();
  await Promise.race([takenOver, new Promise((_, reject) => setTimeout(
    () => reject(new Error(`the new worker did not take over: ${JSON.stringify([...states])}`)), kTimeoutMs))]);
  page = await open();
  await waitFor(page, 'Menu', -1);
  const after = await kept(page);
  check(Object.keys(after).length === 1 && !(firstName in after), `the old build's files are gone: ${Object.keys(after).join()}`);
  check((await page.evaluate(() => fetch('index.html').then(r => r.text()))).includes('the next build'), 'the page is the new build\'s');
  await watcher.close();
  check(problems.length === 0, `no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
} catch (error) {
  console.log(`FAIL - ${error.stack || error}`);
  ++failed;
} finally {
  await browser.close();
  await server.stop();
  fs.rmSync(folder, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
