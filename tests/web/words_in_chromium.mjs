// The page in the browser's language and by keyboard, in headless Chromium
// started in Swedish and then in English (--lang, and --accept-lang, which is
// what a headless browser gives the page as its languages):
//   node words_in_chromium.mjs PAGE_FOLDER
// In each: the page's lang and manifest, its words (loading, the bar, the
// buttons, "click" with a mouse and "tap" with a finger); the focus on the
// game, Tab the game's there, Shift+Tab to the page's buttons and Tab back,
// keys other than a button's own still the game's; the screen saved by its
// button, a PNG of the machine's screen, downloaded; the sound off at once
// (no sample heard), remembered by the next visit, on again; the end of a
// run in plain words, the status in the detail line.
import { launchChromium, readPng, servePage } from './browser.mjs';

const [pageFolder] = process.argv.slice(2);
if (!pageFolder) {
  console.error('usage: node words_in_chromium.mjs PAGE_FOLDER');
  process.exit(2);
}
// As long as a machine ten times slower than a loaded one may take; each
// wait ends as soon as its state is there.
const kTimeoutMs = 120000;
// KeyEvent::Kind in platform/machine/machine.h.
const kCharacter = 0;

const words = {
  sv: { loading: 'Spelet laddas…', menu: '1/2 eller klicka på en rad: ändra, Enter: välj',
        tapMenu: '1/2 eller tryck på en rad: ändra, Enter: välj',
        buttons: ['1', '2', 'Enter', 'Avbryt', 'Spara skärmbild', 'Ljud: på', 'Spara inspelning', 'Kopiera en länk',
                  'Öppna en inspelning'], soundOff: 'Ljud: av',
        saved: /^Skärmen är sparad i morvikanta-\d{8}-\d{6}\.png\.$/, mutedSaid: 'Ljudet är av.',
        quit: 'Du avslutade från menyn.|slutstatus 1', interrupted: /^Spelet avbröts\.\|slutstatus 255 · \^C$/,
        description: 'Fyra i rad mot datorn, på svenska' },
  en: { loading: 'Loading the game…', menu: '1/2 or click a line: change, Enter: choose',
        tapMenu: '1/2 or tap a line: change, Enter: choose',
        buttons: ['1', '2', 'Enter', 'Break', 'Save screen', 'Sound: on', 'Save recording', 'Copy a link',
                  'Open a recording'], soundOff: 'Sound: off',
        saved: /^The screen is saved in morvikanta-\d{8}-\d{6}\.png\.$/, mutedSaid: 'Sound off.',
        quit: 'You quit from the menu.|exit status 1', interrupted: /^The game was interrupted\.\|exit status 255 · \^C$/,
        description: 'Four in a row against the computer, in Swedish' },
};

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
  return ok;
}

const server = await servePage(pageFolder);
try {
  for (const [language, want] of Object.entries(words)) {
    const browser = await launchChromium([`--lang=${language}`, `--accept-lang=${language}`]);
    try {
      const context = await browser.newContext({ viewport: { width: 1000, height: 800 }, acceptDownloads: true });
      let page = await context.newPage();
      const problems = [];
      page.on('pageerror', error => problems.push(String(error)));
      const until = async (predicate, arg, what) => {
        try {
          await page.waitForFunction(predicate, arg, { timeout: kTimeoutMs });
        } catch (error) {
          throw new Error(`${language}: waited for ${what} (${error.message.split('\n')[0]})`);
        }
      };
      const waits = () => page.evaluate(() => window.morvikanta.state().keyWaits);
      const menuAfter = since => until(s => window.morvikanta.state().wait === 'Menu' && window.morvikanta.state().keyWaits > s,
                                       since, `the menu after ${since} key waits`);
      const lastKey = () => page.evaluate(() => (window.morvikanta.keys().at(-1) || []).join());
      const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.textContent);
      const bar = () => page.evaluate(() => [...document.querySelectorAll('#bar button')].filter(b => !b.hidden)
        .map(b => b.textContent));

      await page.goto(server.url);
      await until(() => window.morvikanta && window.morvikanta.state().wait === 'Menu', null, 'the menu');
      const { lang, loading, hint, manifest } = await page.evaluate(() => ({
        lang: document.documentElement.lang, loading: document.getElementById('loading').textContent,
        hint: document.getElementById('hint').textContent, manifest: document.querySelector('link[rel="manifest"]').href }));
      check(lang === language && loading === want.loading && hint === want.menu,
            `${language}: the page says lang="${lang}", "${loading}", "${hint}"`);
      const told = await (await fetch(manifest)).json();
      check(told.lang === language && told.description === want.description,
            `${language}: its manifest (${manifest.split('/').pop()}) is in ${told.lang}: ${told.description}`);
      check(JSON.stringify(await bar()) === JSON.stringify(want.buttons), `${language}: the bar's buttons: ${await bar()}`);

      // The game has the focus: Tab is its key. Shift+Tab reaches the
      // page's buttons, the last first; a key other than a button's own
      // still reaches the game; Tab past the last button comes back.
      check(await focused() === 'screen', `${language}: the game has the focus`);
      let w = await waits();
      await page.keyboard.press('Tab');
      await menuAfter(w);
      check(await lastKey() === `${kCharacter},9` && await focused() === 'screen', `${language}: Tab on the game is the game's`);
      await page.keyboard.press('Shift+Tab');
      check(await focused() === 'open', `${language}: Shift+Tab reaches the last of the page's buttons`);
      for (const _ of ['link', 'save', 'sound', 'shot']) await page.keyboard.press('Shift+Tab');
      const shot = await focused();
      w = await waits();
      await page.keyboard.press('1');
      await menuAfter(w);
      check(shot === 'shot' && await lastKey() === `${kCharacter},49` && await focused() === 'shot',
            `${language}: with a button in focus (${shot}) the key 1 is still the game's`);
      await page.keyboard.press('Shift+Tab');
      const breakFocused = await focused();
      await page.keyboard.press('Tab');
      check(breakFocused === 'break' && await focused() === 'shot', `${language}: the Break button is reached, and left`);

      // The screen saved by its button (Enter on it): the browser downloads
      // the machine's screen; the game never sees it.
      const keysBefore = (await page.evaluate(() => window.morvikanta.keys())).length;
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: kTimeoutMs }), page.keyboard.press('Enter')]);
      const png = readPng(await download.createReadStream().then(stream => new Promise((resolve, reject) => {
        const parts = [];
        stream.on('data', part => parts.push(part)).on('end', () => resolve(Buffer.concat(parts))).on('error', reject);
      })));
      const screen = await page.evaluate(() => window.morvikanta.screen());
      const rgb = Buffer.from(screen.rgb, 'base64');
      let differ = 0;
      for (let y = 0; y < screen.height; ++y) {
        for (let x = 0; x < screen.width; ++x) {
          const at = 3 * (y * screen.width + x);
          if (png.pixel(x, y).join() !== [rgb[at], rgb[at + 1], rgb[at + 2]].join()) ++differ;
        }
      }
      check(png.width === screen.width && png.height === screen.height && differ === 0 &&
            /^morvikanta-\d{8}-\d{6}\.png$/.test(download.suggestedFilename()),
            `${language}: the saved screen ${download.suggestedFilename()} is the machine's ${screen.width}x${screen.height} (${differ} pixels differ)`);
      await until(pattern => new RegExp(pattern).test(document.getElementById('told').textContent), want.saved.source,
                  'the bar to say where the screen went');
      check((await page.evaluate(() => window.morvikanta.keys())).length === keysBefore, `${language}: the game never saw that key`);

      // The sound off (the button before): silent at once, said, remembered.
      await page.keyboard.press('Tab');
      check(await focused() === 'sound', `${language}: Tab goes on to the sound's button`);
      await page.keyboard.press('Enter');
      await until(off => document.getElementById('sound').textContent === off, want.soundOff, 'the sound off');
      check(await page.textContent('#told') === want.mutedSaid &&
            await page.evaluate(() => localStorage.getItem('morvikanta-sound')) === 'off\n',
            `${language}: the sound is off, said so, and kept by the page`);
      for (const _ of ['save', 'link', 'open', 'screen']) await page.keyboard.press('Tab');
      check(await focused() === 'screen', `${language}: Tab past the last button comes back to the game`);
      const before = await page.evaluate(() => window.morvikanta.sound());
      w = await waits();
      await page.keyboard.press('Enter');  // a game: the computer's click sounds, unheard
      await until(() => window.morvikanta.state().wait === 'Move', null, 'the first move');
      await until(s => window.morvikanta.sound().sounding > s, before.sounding, 'the click to sound');
      check((await page.evaluate(() => window.morvikanta.sound())).heard === before.heard,
            `${language}: no sample is heard while the sound is off`);
      // The next visit remembers it (and, asked, leaves the game).
      page.once('dialog', dialog => dialog.accept());
      await page.reload();
      await until(() => window.morvikanta && window.morvikanta.state().wait === 'Menu', null, 'the menu again');
      check(await page.textContent('#sound') === want.soundOff, `${language}: the next visit remembers the sound off`);
      await page.click('#sound');
      await until(on => document.getElementById('sound').textContent === on, want.buttons[5], 'the sound on again');
      await page.close();
      // By finger, the words say tap.
      const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });
      page = await phone.newPage();
      page.on('pageerror', error => problems.push(String(error)));
      await page.goto(server.url);
      await until(() => window.morvikanta && window.morvikanta.state().wait === 'Menu', null, 'the menu by finger');
      check(await page.textContent('#hint') === want.tapMenu, `${language}: by finger the bar says: ${await page.textContent('#hint')}`);

      // The end in plain words: quitting, then a break by the button.
      w = await waits();
      await page.tap('#hint button:text-is("2")');
      await menuAfter(w);
      await page.tap('#hint button:text-is("Enter")');
      await until(() => window.morvikanta.ended() !== null, null, 'the end');
      const ended = () => page.evaluate(() => [...document.getElementById('ended').childNodes].map(n => n.textContent).join('|'));
      check(await ended() === want.quit, `${language}: quitting ends in words: ${await ended()}`);
      await page.tap('#again');
      await until(() => window.morvikanta.ended() === null && window.morvikanta.state().wait === 'Menu', null, 'a new run');
      await page.tap('#break');
      await until(() => window.morvikanta.ended() !== null, null, 'the break');
      check(want.interrupted.test(await ended()), `${language}: a break ends in words: ${await ended()}`);
      check(problems.length === 0, `${language}: no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
    } finally {
      await browser.close();
    }
  }
} catch (error) {
  console.log(`FAIL - ${error.stack || error}`);
  ++failed;
} finally {
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
