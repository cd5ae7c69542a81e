// A session played on the web page in headless Chromium, its recording
// downloaded with the page's "Save recording" button, and played again
// headless by the desktop build: the same call trace (the page's, from
// ?trace) and the same last screen. The session: attack chosen, a game with
// a click and keys in quick runs, two saves during the tune (each replays to
// the game's result, as the session went), a key during the tune, the menu
// again, the download, Ctrl-Break.
//   node record_in_chromium.mjs PAGE_FOLDER MORVIKANTA
// MORVIKANTA is a desktop build of the program, beside its EGAVGA.BGI; none
// there: the test is skipped (status 77).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { checks, pageAndDesktop, readPng, testOnPage } from './browser.mjs';

const [pageFolder, program] = pageAndDesktop('record_in_chromium.mjs');
// How long a wait for the page may take: enough for a machine ten times
// slower than a loaded one. Each wait ends as soon as its state is there.
const kTimeoutMs = 120000;

const { check, failed } = checks();

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'mvk-record-'));
// The page, played; the checks' status as the test's.
const status = await testOnPage(
    pageFolder, work, { viewport: { width: 800, height: 700 }, acceptDownloads: true }, { check, failed },
    async ({ page, server }) => {
  const state = () => page.evaluate(() => window.morvikanta.state());
  const waitFor = async (wait, since = -1) => {
    await page.waitForFunction(([w, s]) => {
      const st = window.morvikanta.state();
      return st.wait === w && (w === 'AfterGame' || st.keyWaits > s);
    }, [wait, since], { timeout: kTimeoutMs });
  };

  await page.goto(server.url + '?trace');
  await waitFor('Menu');
  check(await page.isHidden('#save') === false, 'the menu offers the recording');
  let w = (await state()).keyWaits;
  await page.keyboard.press('1');
  await waitFor('Menu', w);
  w = (await state()).keyWaits;
  await page.keyboard.press('Enter');
  await waitFor('Move', w);
  check(await page.isHidden('#save'), 'a game in play offers no recording');

  // The first move a click on column D, then runs of three keys at once:
  // the later ones come while the program thinks or sounds a move.
  const box = await page.locator('#screen').boundingBox();
  w = (await state()).keyWaits;
  await page.mouse.click(box.x + (314.5 * box.width) / 640, box.y + (200.5 * box.height) / 480);
  const letters = 'abcdefg';
  for (let i = 0; i < 60; ++i) {
    await page.waitForFunction(s => {
      const st = window.morvikanta.state();
      return st.wait === 'AfterGame' || (st.wait === 'Move' && st.keyWaits > s);
    }, w, { timeout: kTimeoutMs });
    if ((await state()).wait === 'AfterGame') break;
    w = (await state()).keyWaits;
    for (const k of [i, i + 1, i + 3]) await page.keyboard.press(letters[k % 7]);
  }
  check((await state()).wait === 'AfterGame', 'the game came to its result');
  // Saved during the tune, at once and a random moment later: each save
  // holds every key read by then, the move that won or lost the game too.
  const tuneSaves = [];
  for (const later of [0, Math.floor(Math.random() * 1500)]) {
    await page.waitForTimeout(later);
    const [saved] = await Promise.all([page.waitForEvent('download', { timeout: kTimeoutMs }), page.click('#save')]);
    tuneSaves.push(path.join(work, `tune-${tuneSaves.length}.txt`));
    await saved.saveAs(tuneSaves.at(-1));
    check((await state()).wait === 'AfterGame', `saved during the tune, ${later} ms into it`);
  }
  // A key during the tune ends it and stays for the line read after it.
  w = (await state()).keyWaits;
  await page.keyboard.press('x');
  await page.keyboard.press('Enter');
  await waitFor('Menu', w);

  const [download] = await Promise.all([page.waitForEvent('download', { timeout: kTimeoutMs }), page.click('#save')]);
  const file = path.join(work, 'recording.txt');
  await download.saveAs(file);
  check(/^morvikanta-\d{8}-\d{6}\.txt$/.test(download.suggestedFilename()), `the file's name: ${download.suggestedFilename()}`);
  // The Break button at the menu where the recording ends: the replay ends
  // there by the end of its input, as Ctrl-Break does ("^C" on the screen).
  await page.click('#break');
  await page.waitForFunction(() => window.morvikanta.ended() !== null, null, { timeout: kTimeoutMs });
  check(await page.evaluate(() => window.morvikanta.ended()) === 255, 'Ctrl-Break ended the run');
  const live = await page.evaluate(() => window.morvikanta.trace());
  const screen = await page.evaluate(() => window.morvikanta.screen());

  const replayTrace = path.join(work, 'again.trace'), replayShot = path.join(work, 'again.png');
  try {
    execFileSync(program, ['--frontend=headless', '--replay', file, '--trace', replayTrace, '--screenshot', replayShot],
                 { cwd: path.dirname(program), stdio: 'ignore' });
  } catch (error) {
    check(error.status === 255, `the replay ended by the end of its input (status ${error.status})`);
  }
  const again = fs.readFileSync(replayTrace, 'utf8');
  check(live.length > 0 && again === live,
        `the replay's trace is the page's (${live.split('\n').length - 1} lines; replayed ${again.split('\n').length - 1})`);
  const shot = readPng(fs.readFileSync(replayShot));
  const rgb = Buffer.from(screen.rgb, 'base64');
  let differ = 0;
  for (let y = 0; y < screen.height; ++y) {
    for (let x = 0; x < screen.width; ++x) {
      const [r, g, b] = shot.pixel(x, y);
      const at = 3 * (y * screen.width + x);
      if (r !== rgb[at] || g !== rgb[at + 1] || b !== rgb[at + 2]) ++differ;
    }
  }
  check(shot.width === screen.width && shot.height === screen.height && differ === 0,
        `the replay's last screen is the page's (${differ} pixels differ)`);
  // The saves during the tune replay as the session went up to them: to its
  // result and into the tune.
  const result = /^OutTextXY \d+ \d+ "(Jag vann Hurra!|Du vann, ren tur!!|HA! Ingen vann!)"$/m;
  for (const save of tuneSaves) {
    const trace = path.join(work, 'tune.trace');
    try {
      execFileSync(program, ['--frontend=headless', '--replay', save, '--trace', trace], { cwd: path.dirname(program), stdio: 'ignore' });
    } catch (error) {
      // The end of its input, in the tune.
    }
    const replayed = fs.readFileSync(trace, 'utf8');
    check(result.test(replayed) && live.startsWith(replayed),
          `a save during the tune replays to the result, as the session went (${replayed.split('\n').length - 1} lines)`);
  }
});
process.exit(status);
