// Plays the web page in headless Chromium as a person would, with real key
// presses and a click, and checks at each wait that the canvas, as the
// browser shows it and scaled back to the machine's pixels, is the machine's
// screen (as the page's test hook tells it).
//   node play_in_chromium.mjs PAGE_FOLDER [SCREENSHOT_FOLDER]
// The time of day is fixed at 00:34:05.00, so the computer plays the game
// the headless tests know: the human wins with d f b d e g (the g a click).
// Then: back to the menu (the Enter button under the screen), quitting
// (status 1: the last menu dimmed under the end line), a new run from the
// button, Ctrl-C left to the browser, and each way to break (status 255,
// "^C"). Last, a phone's screen (390x844, touch): the page while it loads,
// the buttons' size and place, taps on the menu's lines, a game played by
// taps on the columns, a tap after it (the menu), the Enter button, the
// question before leaving a game, the Break button.
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, readPng, servePage } from './browser.mjs';

const [pageFolder, shotFolder] = process.argv.slice(2);
if (!pageFolder) {
  console.error('usage: node play_in_chromium.mjs PAGE_FOLDER [SCREENSHOT_FOLDER]');
  process.exit(2);
}
// How long a wait for the page may take: enough for a machine ten times
// slower than a loaded one. Each wait ends as soon as its state is there.
const kTimeoutMs = 120000;
// KeyEvent::Kind in platform/machine/machine.h.
const kCharacter = 0, kTwoCode = 1, kBreak = 2;

let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
    console.log(`ok - ${what}`);
  } else {
    ++failed;
    console.log(`FAIL - ${what}`);
  }
  return ok;
}

const server = await servePage(pageFolder);
const browser = await launchChromium();
let status = 1;
try {
  // A window whose canvas is scaled by 1.5625: every source pixel covers one
  // or two screen pixels, the hardest case for pixels to stay exact.
  let page = await browser.newPage({ viewport: { width: 1000, height: 800 } });
  const problems = [];
  page.on('pageerror', error => problems.push(String(error)));
  await page.addInitScript(() => {
    const RealDate = Date;
    const fixed = new RealDate(2026, 0, 1, 0, 34, 5, 0).getTime();
    window.Date = class extends RealDate {
      constructor(...args) {
        if (args.length) super(...args);
        else super(fixed);
      }
      static now() { return fixed; }
    };
  });
  const hook = () => page.evaluate(() => window.morvikanta.screen());
  // Waits until `predicate` holds in the page; a failure says what was
  // awaited and where the program stood.
  const until = async (predicate, arg, what = String(predicate)) => {
    try {
      await page.waitForFunction(predicate, arg, { timeout: kTimeoutMs });
    } catch (error) {
      const state = await page.evaluate(() => JSON.stringify(window.morvikanta && window.morvikanta.state())).catch(() => '?');
      throw new Error(`waited for ${what}; the program's state: ${state} (${error.message.split('\n')[0]})`);
    }
  };
  // Waits until the program waits for `wait`: for a key, after `since` such
  // waits, when given.
  const waitFor = (wait, since = -1) =>
    until(([w, s]) => {
      const state = window.morvikanta.state();
      return state.wait === w && (w === 'AfterGame' || state.keyWaits > s);
    }, [wait, since], `the wait ${wait} after ${since} key waits`);
  const waits = () => page.evaluate(() => window.morvikanta.state().keyWaits);

  // The canvas's pixels as shown, one from the middle of each machine pixel,
  // against the machine's screen at the same moment.
  let shot = 0;
  async function sameScreen(what) {
    const before = await hook();
    const png = await page.locator('#screen').screenshot();
    const after = await hook();
    if (shotFolder) {
      fs.mkdirSync(shotFolder, { recursive: true });
      await page.screenshot({ path: path.join(shotFolder, `${String(++shot).padStart(2, '0')}-${what.replace(/\W+/g, '-')}.png`) });
    }
    if (!check(before.frames === after.frames && before.rgb.length > 0, `${what}: the screen stood still while it was taken`)) return;
    const shown = readPng(png);
    const machine = Buffer.from(after.rgb, 'base64');
    // Every screen stands in a 4:3 frame; a shorter one has rows repeated,
    // so each machine row is checked in the first frame row that shows it.
    const frameHeight = Math.max(after.height, after.width * 3 / 4);
    const sx = shown.width / after.width, sy = shown.height / frameHeight;
    let differ = 0, first = '';
    for (let y = 0; y < after.height; ++y) {
      const frameY = Math.ceil((y * frameHeight) / after.height);
      for (let x = 0; x < after.width; ++x) {
        const [r, g, b] = shown.pixel(Math.floor((x + 0.5) * sx), Math.floor((frameY + 0.5) * sy));
        const at = 3 * (y * after.width + x);
        if (r !== machine[at] || g !== machine[at + 1] || b !== machine[at + 2]) {
          if (!differ++) first = ` first at ${x},${y}: shown ${r},${g},${b}, machine ${machine.subarray(at, at + 3).join(',')}`;
        }
      }
    }
    check(sx === sy && sx >= 1, `${what}: scaled ${sx.toFixed(4)} x ${sy.toFixed(4)}, proportions kept`);
    check(differ === 0, `${what}: the canvas shows the machine's ${after.width}x${after.height} screen (${differ} pixels differ${first})`);
    return machine;
  }

  // Whether leaving the page now makes the browser ask first.
  const armed = () => page.evaluate(() => {
    const e = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(e);
    return e.defaultPrevented;
  });
  const snap = async what => {
    if (shotFolder) await page.screenshot({ path: path.join(shotFolder, `${String(++shot).padStart(2, '0')}-${what.replace(/\W+/g, '-')}.png`) });
  };
  // The canvas's own pixels (RGB), as the page last put them there.
  const canvasPixels = () => page.evaluate(() => {
    const c = document.getElementById('screen');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let text = '';
    for (let i = 0; i < d.length; i += 4) text += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(text);
  }).then(b => Buffer.from(b, 'base64'));
  const said = () => page.evaluate(() => window.morvikanta.said());

  // Unrecorded: a recorded session takes its time of day from its own
  // clock, not from the fixed one.
  await page.goto(server.url + '?unrecorded');
  await waitFor('Menu');
  const firstMenu = await sameScreen('the menu');
  const menuBox = await page.locator('#screen').boundingBox();
  check(!await armed(), 'on the menu, leaving the page asks nothing');
  // The tab's icon and the canvas's words for those who cannot see it.
  const icons = await page.evaluate(() => Promise.all([...document.querySelectorAll('link[rel~="icon"]')].map(
    link => fetch(link.href).then(async r => [link.getAttribute('href'), r.ok, r.headers.get('Content-Type'), (await r.text()).slice(0, 5)]))));
  check(icons.length === 2 && icons.every(([, ok, type, start]) => ok && type.startsWith('image/') && /<svg|<\?xml|PNG/.test(start)),
        `the page's icons are there: ${JSON.stringify(icons.map(i => i.slice(0, 3)))}`);
  check(await page.evaluate(() => {
    const c = document.getElementById('screen'), live = document.getElementById('said');
    return c.getAttribute('role') === 'img' && c.getAttribute('aria-label').length > 20 && c.lang === 'sv' && live.lang === 'sv' &&
           live.getAttribute('aria-live') === 'polite';
  }), 'the canvas has words of its own, and the status row is read out in Swedish');
  check(await page.evaluate(() => window.morvikanta.audio()) === 'none', 'no sound before the first key');
  check((await page.textContent('#hint')).includes('Enter'), 'the menu\'s keys are shown beside the screen');

  // The first key starts the sound; '1' twice leaves the strategy as it was.
  let w = await waits();
  await page.keyboard.press('1');
  await until(() => window.morvikanta.audio() === 'running');
  check(true, 'the audio context runs after the first key');
  await waitFor('Menu', w);
  await sameScreen('the menu, attack');
  w = await waits();
  await page.keyboard.press('1');
  await waitFor('Menu', w);

  // Keys as the machine gets them: å ä ö through UTF-8 and code page 437,
  // keys without a character as two codes, and none of them scrolls the page.
  // The Swedish letters come as a Swedish keyboard sends them (the test
  // tool's own keyboard has no such keys).
  const cdp = await page.context().newCDPSession(page);
  const swedish = (key, code, keyCode) => async () => {
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, unmodifiedText: key, windowsVirtualKeyCode: keyCode });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: keyCode });
  };
  const pressed = key => () => page.keyboard.press(key);
  const keys = [['å', swedish('å', 'BracketLeft', 221), kCharacter, 0x86], ['ä', swedish('ä', 'Quote', 222), kCharacter, 0x84],
                ['ö', swedish('ö', 'Semicolon', 192), kCharacter, 0x94], ['F1', pressed('F1'), kTwoCode, 59],
                ['ArrowDown', pressed('ArrowDown'), kTwoCode, 80], ['PageDown', pressed('PageDown'), kTwoCode, 81],
                ['End', pressed('End'), kTwoCode, 79], ['Space', pressed('Space'), kCharacter, 32],
                ['Tab', pressed('Tab'), kCharacter, 9]];
  for (const [, press] of keys) {
    w = await waits();
    await press();
    await waitFor('Menu', w);
  }
  const noted = (await page.evaluate(() => window.morvikanta.keys())).slice(-keys.length);
  for (let i = 0; i < keys.length; ++i) {
    const [key, , kind, code] = keys[i];
    check(noted[i] && noted[i][0] === kind && noted[i][1] === code, `${key} reaches the machine as ${kind === kTwoCode ? '0, ' : ''}${code}`);
  }
  check(await page.evaluate(() => window.scrollX === 0 && window.scrollY === 0 && document.activeElement.id === 'screen'),
        'the page neither scrolled nor moved its focus from the game');
  check(await page.evaluate(() => [...document.querySelectorAll('#hint button')].map(b => b.textContent).join()) === '1,2,Enter',
        'the menu\'s keys are buttons too');

  // A game: five keys, then a click on column G.
  w = await waits();
  await page.keyboard.press('Enter');
  await waitFor('Move', w);
  await sameScreen('the first move');
  const boardBox = await page.locator('#screen').boundingBox();
  check(['x', 'y', 'width', 'height'].every(k => boardBox[k] === menuBox[k]) && Math.abs(boardBox.width * 3 - boardBox.height * 4) < 1,
        `the text screen and the board fill the same 4:3 frame (${menuBox.width}x${menuBox.height}, ${boardBox.width}x${boardBox.height})`);
  for (const letter of 'dfbde') {
    w = await waits();
    await page.keyboard.press(letter);
    await waitFor('Move', w);
    await sameScreen(`after ${letter}`);
  }
  check((await page.textContent('#hint')).includes('A-G'), 'the move\'s keys are shown beside the screen');
  check(await armed(), 'in a game, leaving the page asks first');
  // The status row's words reach the live region as the program draws them,
  // the computer's figures while it thinks not among them.
  const words = await said();
  check(words.includes('Programmets drag.') && words.includes('Ditt drag...') && words.every(w => !/\d/.test(w)) &&
        await page.textContent('#said') === 'Ditt drag...', `the status row is read out: ${JSON.stringify(words.slice(-4))}`);
  // Each move's click sounds at least 160 ms (its four tones' delays): at 48 kHz,
  // 7680 samples of the square wave. Six clicks of each side have sounded.
  const sound = await page.evaluate(() => window.morvikanta.sound());
  check(sound.sounding >= 11 * 7680 && sound.samples > sound.sounding,
        `the clicks reached the audio context (${sound.sounding} of ${sound.samples} samples sounding)`);
  const box = await page.locator('#screen').boundingBox();
  w = await waits();
  // Column G's letter stands near x 566 of 640; the click is on the board above it.
  await page.mouse.click(box.x + (566.5 * box.width) / 640, box.y + (200.5 * box.height) / 480);
  await waitFor('AfterGame', w);
  await sameScreen('the human won');
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},71`, 'the click on column G is the key G');
  check(await page.textContent('#said') === 'Du vann, ren tur!!', 'the result is read out');
  check(await armed(), 'after the game, before the menu, leaving the page asks first');

  // Back to the menu with the Enter button under the screen (as on a phone),
  // then quitting.
  w = await waits();
  // The tune looks at the keyboard only after each pass: the bar says at
  // once what follows (read in the same turn as the click, before the pass
  // can end).
  const acknowledged = await page.evaluate(() => {
    [...document.querySelectorAll('#hint button')].find(b => b.textContent === 'Enter').click();
    return document.getElementById('hint').textContent;
  });
  check(acknowledged === 'the menu follows when the tune ends', `Enter during the tune is acknowledged at once ('${acknowledged}')`);
  await waitFor('Menu', w);
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},13`, 'the Enter button is the key Enter');
  await sameScreen('the menu after the game');
  check(!await armed() && await page.textContent('#said') === '', 'back on the menu, leaving asks nothing and nothing is read out');
  w = await waits();
  await page.keyboard.press('2');
  await waitFor('Menu', w);
  const lastMenu = await sameScreen('the menu, quitting');
  await page.keyboard.press('Enter');
  await until(() => window.morvikanta.ended() !== null);
  check(await page.evaluate(() => window.morvikanta.ended()) === 1, 'quitting ends the run with status 1');
  const quitScreen = Buffer.from((await hook()).rgb, 'base64');
  check((await hook()).width === 640 && (await hook()).height === 400 && quitScreen.every(v => v === 0),
        'the machine ends on the 80x25 screen, black');
  // No black rectangle: the last menu stays, dimmed under the end's line.
  // The canvas holds the 4:3 frame: each of the menu's rows stands in the
  // first frame row that shows it.
  const keptFrame = await canvasPixels();
  const framedRowsEqual = () => {
    const rowBytes = 640 * 3;
    if (!lastMenu || keptFrame.length !== 480 * rowBytes) return false;
    for (let y = 0; y < 400; ++y) {
      const frameY = Math.ceil((y * 480) / 400);
      if (!keptFrame.subarray(frameY * rowBytes, (frameY + 1) * rowBytes).equals(lastMenu.subarray(y * rowBytes, (y + 1) * rowBytes))) return false;
    }
    return true;
  };
  check(framedRowsEqual(), 'the canvas keeps the last menu');
  const [canvasBox, endBox] = [await page.locator('#screen').boundingBox(), await page.locator('#end').boundingBox()];
  check(JSON.stringify(canvasBox) === JSON.stringify(endBox), 'the end lies over the canvas');
  const dimmed = readPng(await page.screenshot({ clip: canvasBox }));
  const [, , blue] = dimmed.pixel(2, 2);
  check(blue > 20 && blue < lastMenu[2] / 2, `the last menu is dimmed, not hidden (its blue shown as ${blue} of ${lastMenu[2]})`);
  check(await page.evaluate(() => [...document.getElementById('ended').childNodes].map(n => n.textContent).join('|')) ===
        'You quit from the menu.|exit status 1' && await page.isVisible('#again') && !await page.isVisible('#hint') &&
        !await page.isVisible('#break'),
        'the end line says in words that the player quit, the status in the detail under it, beside a button to play again');
  check(!await armed(), 'after the end, leaving the page asks nothing');
  await snap('the end after quitting');

  // A new run from the button: the first menu again, fresh. Ctrl-C is the
  // browser's (copy): the key after it still reaches the menu.
  await page.click('#again');
  await until(() => window.morvikanta.ended() === null && window.morvikanta.state().wait === 'Menu');
  const again = await sameScreen('the menu of a new run');
  check(again && firstMenu && again.equals(firstMenu), 'a new run starts from the first menu, the scores at 0');
  w = await waits();
  await page.keyboard.press('Control+c');
  await page.keyboard.press('Space');
  await waitFor('Menu', w);
  const keysAfter = await page.evaluate(() => window.morvikanta.keys());
  check(await page.evaluate(() => window.morvikanta.ended()) === null && keysAfter.at(-1).join() === `${kCharacter},32` &&
        keysAfter.every(([kind]) => kind !== kBreak), 'Ctrl-C is left to the browser: the run goes on');

  // Every way to break ends the run with status 255 and its ^C.
  const breaks = [
    ['Ctrl+Pause', () => page.keyboard.press('Control+Pause')],
    ['Ctrl+Break as Cancel', async () => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Cancel', code: 'Pause', modifiers: 2, windowsVirtualKeyCode: 3 });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Cancel', code: 'Pause', modifiers: 2, windowsVirtualKeyCode: 3 });
    }],
    ['the Break button', () => page.click('#break')],
  ];
  for (const [i, [how, press]] of breaks.entries()) {
    if (i > 0) {
      await page.click('#again');
      await waitFor('Menu');
      await until(() => window.morvikanta.ended() === null);
    }
    await press();
    await until(() => window.morvikanta.ended() !== null);
    const line = await page.textContent('#ended');
    check(await page.evaluate(() => window.morvikanta.ended()) === 255 && line.startsWith('The game was interrupted.') && line.includes('^C'),
          `${how} ends the run with status 255: ${line}`);
  }
  await snap('the end after a break');
  check(problems.length === 0, `no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
  await page.close();

  // A phone, upright: 390x844 CSS pixels of three device pixels each, touch.
  const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  page = await phone.newPage();
  page.on('pageerror', error => problems.push(String(error)));
  // The program held back: the page says it loads until the first picture.
  let release;
  const held = new Promise(resolve => { release = resolve; });
  await page.route('**/morvikanta.wasm', async route => {
    await held;
    await route.continue();
  });
  // With its trace: the menu's words as the program writes them.
  await page.goto(server.url + '?trace');
  await page.waitForSelector('#loading', { state: 'visible', timeout: kTimeoutMs });
  check((await page.textContent('#loading')).startsWith('Loading') && (await page.evaluate(() => window.morvikanta.state().frames)) === 0 &&
        !await page.isVisible('#break'), 'until its first picture the page says it is loading, and offers no break yet');
  await snap('a phone, loading');
  release();
  await waitFor('Menu');
  check(!await page.isVisible('#loading'), 'the loading line goes with the first picture');
  check(!/user-scalable\s*=\s*no|maximum-scale/.test(await page.getAttribute('meta[name="viewport"]', 'content')),
        'a pinch may zoom the page');
  const screenBox = await page.locator('#screen').boundingBox();
  check(screenBox.width >= 388 && screenBox.width <= 390, `the screen takes the phone's width (${screenBox.width.toFixed(1)} of 390)`);
  // Every button shown is large enough for a finger and in view; those of
  // the bar under the screen.
  const layout = async (what, under = true) => {
    const boxes = await page.$$eval('button', all => all.filter(b => b.offsetParent).map(b => {
      const r = b.getBoundingClientRect();
      return [b.textContent, r.left, r.top, r.width, r.height];
    }));
    const box = await page.locator('#screen').boundingBox();
    const small = boxes.filter(([, , , width, height]) => width < 44 || height < 44);
    const away = boxes.filter(([, left, top, width, height]) =>
      (under && top < box.y + box.height) || top + height > 844 || left < 0 || left + width > 390);
    check(boxes.length > 0 && !small.length && !away.length,
          `${what}: ${boxes.length} buttons, each at least 44x44${under ? ' and under the screen' : ''}, in view${small.length || away.length
            ? ': ' + JSON.stringify([...small, ...away]) : ''}`);
  };
  await layout('the menu');
  await snap('a phone, the menu');
  // Taps on the menu: an option's line is its key, across the whole screen,
  // and a tap between the lines is none (it wakes the program, but no key
  // comes: the wait is on the words the program writes). The 40x25 text
  // screen's cells, counted from 1: the options on rows 4 and 6, the arrow
  // on row 8.
  const text = await page.locator('#screen').boundingBox();
  const tapText = (column, row) =>
    page.touchscreen.tap(text.x + ((column - 0.5) * text.width) / 40, text.y + ((row - 0.5) * text.height) / 25);
  const menuSays = (strategy, choice) => until(([s, c]) => {
    const trace = window.morvikanta.trace() || '';
    const last = pattern => ([...trace.matchAll(pattern)].at(-1) || [])[1];
    return last(/^ConsoleWrite "(försvar|anfall)\."$/gm) === s && last(/^ConsoleWrite "(spela|sluta) MORVIKANTA\."$/gm) === c;
  }, [strategy, choice], `the menu to say '${strategy}.' and '${choice} MORVIKANTA.'`);
  await menuSays('försvar', 'spela');
  const keysBefore = (await page.evaluate(() => window.morvikanta.keys())).length;
  for (const [column, row, strategy, choice] of [[3, 4, 'anfall', 'spela'], [40, 4, 'försvar', 'spela'],
                                                  [20, 5, 'försvar', 'spela'], [1, 6, 'försvar', 'sluta'],
                                                  [38, 6, 'försvar', 'spela']]) {
    await tapText(column, row);
    if (row !== 5) await menuSays(strategy, choice);
  }
  const tapped = (await page.evaluate(() => window.morvikanta.keys())).slice(keysBefore).map(([, code]) => code);
  check(tapped.join() === '49,49,50,50', `taps on the lines of options 1 and 2 are their keys, one between them none (${tapped})`);
  // A tap on the arrow's line is Enter: the game.
  w = await waits();
  await tapText(2, 8);
  await waitFor('Move', w);
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},13`, 'a tap on the arrow\'s line is Enter');
  await layout('a move');
  // A tap on column D; then taps on the columns in turn to the game's end.
  const board = await page.locator('#screen').boundingBox();
  const tapColumn = column => page.touchscreen.tap(board.x + ((62.5 + 84 * column) * board.width) / 640, board.y + (200.5 * board.height) / 480);
  w = await waits();
  await tapColumn(3);
  await waitFor('Move', w);
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},68`, 'a tap on column D is the key D');
  await snap('a phone, a game');
  for (let i = 0; i < 200 && (await page.evaluate(() => window.morvikanta.state().wait)) !== 'AfterGame'; ++i) {
    w = await waits();
    await tapColumn(i % 7);
    await until(since => {
      const state = window.morvikanta.state();
      return state.wait === 'AfterGame' || (state.wait === 'Move' && state.keyWaits > since);
    }, w, `the tap on column ${'ABCDEFG'[i % 7]} read`);
  }
  await waitFor('AfterGame');
  await snap('a phone, after the game');
  // After the game a tap anywhere is Enter: the menu.
  w = await waits();
  await page.touchscreen.tap(board.x + board.width / 2, board.y + board.height / 3);
  await waitFor('Menu', w);
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},13`, 'after the game, a tap is Enter: the menu');
  // A tap on the Enter button: a game again.
  w = await waits();
  await page.tap('#hint button:text-is("Enter")');
  await waitFor('Move', w);
  check((await page.evaluate(() => window.morvikanta.keys())).at(-1).join() === `${kCharacter},13`, 'a tap on the Enter button is Enter');
  // Leaving in a game: the browser asks (and stays, when told to).
  const asked = page.waitForEvent('dialog', { timeout: kTimeoutMs });
  page.close({ runBeforeUnload: true }).catch(() => {});
  const dialog = await asked;
  check(dialog.type() === 'beforeunload', 'closing the page in a game, the browser asks first');
  await dialog.dismiss();
  await page.tap('#break');
  await until(() => window.morvikanta.ended() !== null);
  check(await page.evaluate(() => window.morvikanta.ended()) === 255, 'the Break button ends the run with status 255');
  await layout('the end', false);
  await snap('a phone, the end');
  check(problems.length === 0, `no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
  status = failed ? 1 : 0;
} catch (error) {
  console.log(`FAIL - ${error.stack || error}`);
  ++failed;
} finally {
  await browser.close();
  await server.close();
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : status);
