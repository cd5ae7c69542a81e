// Recordings watched on the web page in headless Chromium: one recorded by
// the desktop build, opened from a link (compressed after '#'), a file
// chosen and a file dropped on the page, each watched to its end is the run
// the desktop build's headless replay is (the same call trace, from
// ?trace); the viewer's keys, forward and back, as keys and as the bar's
// buttons; the page's own link of a session opens it; and a link or a file
// that holds no recording is one line on the page.
//   node watch_in_chromium.mjs PAGE_FOLDER MORVIKANTA
// MORVIKANTA is a desktop build of the program, beside its EGAVGA.BGI; none
// there: the test is skipped (status 77).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { checks, pageAndDesktop, testOnPage } from './browser.mjs';

const [pageFolder, program] = pageAndDesktop('watch_in_chromium.mjs');
// How long a wait for the page may take: enough for a machine ten times
// slower than a loaded one. Each wait ends as soon as its state is there.
const kTimeoutMs = 120000;

const { check, failed } = checks();

// The desktop build, headless, in its folder: status and trace.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mvk-watch-'));
function desktop(args) {
  const trace = path.join(work, 'desktop.trace');
  let status = 0;
  try {
    execFileSync(path.resolve(program), [...args, '--trace', trace], { cwd: path.dirname(path.resolve(program)), stdio: 'ignore' });
  } catch (error) {
    status = error.status;
  }
  return { status, trace: fs.readFileSync(trace, 'utf8') };
}
const file = path.join(work, 'game.txt');
desktop(['--frontend=headless', '--record', file,
         '--keys', '{wait 500}1{wait 300}\\r{wait 200}a{wait 300}b{wait 100}c{wait 250}d{wait 150}e{wait 200}f' +
                   '{wait 100}g{wait 300}abcd{wait 900}x\\r{wait 200}2']);
const recording = fs.readFileSync(file);
const headless = desktop(['--frontend=headless', '--replay', file]);

// The page, played; the checks' status as the test's.
const status = await testOnPage(
    pageFolder, work, { viewport: { width: 800, height: 700 } }, { check, failed },
    async ({ page, browser, server }) => {
  const where = () => page.evaluate(() => window.morvikanta.watching()?.where ?? null);
  const says = words => page.waitForFunction(w => (window.morvikanta.watching()?.where ?? '').includes(w), words,
                                             { timeout: kTimeoutMs });
  // Watched to its end from the moment it shows, then stopped there: the
  // page's trace as the desktop's headless replay.
  const toTheEnd = async how => {
    await says('move 0 of ');
    await page.keyboard.press('e');
    await says('the end of the recording');
    await page.keyboard.press('q');
    await page.waitForFunction(() => window.morvikanta.ended() !== null, null, { timeout: kTimeoutMs });
    const trace = await page.evaluate(() => window.morvikanta.trace());
    check(trace === headless.trace && (await page.evaluate(() => window.morvikanta.ended())) === headless.status,
          `${how}: watched to its end, the desktop's headless replay (${trace.split('\n').length - 1} lines)`);
  };

  // A link: the recording compressed, after '#'.
  await page.goto(server.url + '?trace#r=' + zlib.deflateRawSync(recording).toString('base64url'));
  await says('move 0 of ');
  const moves = (await where()).match(/ of (\d+)/)[1];
  check(Number(moves) >= 3, `the link's recording plays: ${await where()}`);
  // The viewer's keys, and the bar's buttons for them: faster, paused, a
  // move on, back.
  await page.keyboard.press('+');
  await says(', 2x');
  await page.click('#hint button:text-is("Space")');
  await says('paused');
  await page.keyboard.press('n');
  await page.keyboard.press('n');
  await says(`move 2 of ${moves}, 2x, paused`);
  const runs = await page.evaluate(() => window.morvikanta.runs());
  await page.click('#hint button:text-is("P")');
  await says(`move 1 of ${moves}, 2x, paused`);
  check(await page.evaluate(() => window.morvikanta.runs()) === runs + 1, 'going back is a run started again');
  await page.keyboard.press(' ');
  await says(`move 1 of ${moves}, 2x`);
  await page.keyboard.press('e');
  await says('the end of the recording');
  await page.keyboard.press('q');
  await page.waitForFunction(() => window.morvikanta.ended() !== null, null, { timeout: kTimeoutMs });
  check((await page.evaluate(() => window.morvikanta.trace())) === headless.trace,
        'forward, back, paused and faster: from its last start the very run of the headless replay');
  check(await page.isVisible('#watch'), 'the end offers to watch it again');

  // A file chosen, and a file dropped on the page.
  await page.setInputFiles('#file', { name: 'game.txt', mimeType: 'text/plain', buffer: recording });
  await toTheEnd('a file chosen');
  await page.evaluate(text => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'game.txt', { type: 'text/plain' }));
    window.dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, recording.toString('utf8'));
  await toTheEnd('a file dropped');

  // The page's own link of a session: opened, it plays that session.
  await page.goto(server.url + '?trace');
  await page.waitForFunction(() => window.morvikanta.state().wait === 'Menu', null, { timeout: kTimeoutMs });
  await page.keyboard.press('1');
  await page.waitForFunction(() => window.morvikanta.state().keyWaits > 1, null, { timeout: kTimeoutMs });
  await page.click('#link');
  await page.waitForFunction(() => window.morvikanta.link() !== null, null, { timeout: kTimeoutMs });
  const link = await page.evaluate(() => window.morvikanta.link());
  check(/#r=[A-Za-z0-9_-]+$/.test(link), `the page's link holds the session compressed: ${link.length} characters`);
  const other = await browser.newPage();
  other.on('pageerror', error => problems.push(String(error)));
  await other.goto(link);
  await other.waitForFunction(() => window.morvikanta.watching() !== null, null, { timeout: kTimeoutMs });
  check(true, `the page's link plays its session: ${await other.evaluate(() => window.morvikanta.watching().where)}`);
  await other.close();

  // No recording: one line, and the page still plays.
  await page.goto(server.url + '#r=not-a-recording');
  await page.waitForFunction(() => !document.getElementById('end').hidden, null, { timeout: kTimeoutMs });
  check((await page.textContent('#ended')) === 'This link holds no recording that can be read.',
        `a link with none: "${await page.textContent('#ended')}"`);
  await page.click('#again');
  await page.waitForFunction(() => window.morvikanta.state().wait === 'Menu', null, { timeout: kTimeoutMs });
  await page.setInputFiles('#file', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello\n') });
  await page.waitForFunction(() => window.morvikanta.ended() !== null, null, { timeout: kTimeoutMs });
  const said = await page.textContent('#ended');
  check(said.startsWith('This recording cannot be played.') && said.includes("'notes.txt' is malformed: its first line"),
        `a file with none: "${said}"`);
});
process.exit(status);
