// The page around the game (web.cpp is the program's side of it): the canvas,
// keys and taps, the sound, the status row read out to screen readers, the
// page's words in the browser's language, its buttons (the keys that matter,
// Break, saving the screen, the sound on and off, saving the recording) by
// keyboard too, the end of a run and the start of a new one, and a small
// hook for the page's test (window.morvikanta).
//
// The program calls the page (Module.page) while it runs; the page never
// calls into the program. Its event handlers only queue what happened and
// wake the program's sleep, so nothing runs inside the paused program.
'use strict';

(function () {
  const kSampleRate = 48000;
  // The kinds of input web.cpp takes (its InputKind).
  const kChar = 1, kTwoCode = 2, kBreak = 3, kTextByte = 4, kPoint = 5, kScreenshot = 6, kSoundSwitch = 7;
  // Keys beyond this many, not yet taken by the program, are dropped, as a
  // full keyboard buffer drops them.
  const kMaxQueued = 256;
  // What the program tells as it starts (web.cpp): the keys it takes by the
  // browser's names for them, as [kind, code]; the game's waits by name,
  // each with the keys that matter in words and as buttons that press them
  // (a phone has no keys; a wait with places to tap says what one is).
  let namedKeys = new Map();
  let waits = {};

  // Our words in the first of the browser's languages that the page has a
  // catalogue of (MorvikantaWords, made from po/ as the page was built),
  // else as they are written, in English. The machine's screen is the old
  // program's, Swedish, whatever the language.
  const language = (navigator.languages || [navigator.language || 'en'])
    .map(tag => String(tag).toLowerCase().split('-')[0])
    .find(tag => tag === 'en' || Object.prototype.hasOwnProperty.call(MorvikantaWords, tag)) || 'en';
  const catalogue = MorvikantaWords[language] || { plural: n => Number(n !== 1), texts: {} };
  const tr = english => catalogue.texts[english] || english;
  const trPlural = (one, many, n) => {
    const forms = catalogue.texts[one + '\0' + many];
    return forms ? forms.split('\0')[catalogue.plural(n)] || forms.split('\0')[0] : n === 1 ? one : many;
  };
  // "%s" and "%N$s" in a text, as the program's FillIn does.
  const fill = (pattern, ...values) => {
    let next = 0;
    return pattern.replace(/%(?:([1-9])\$)?s|%%/g, (all, n) => (all === '%%' ? '%' : String(values[n ? n - 1 : next++] ?? '')));
  };
  // The page's words about recordings: opening, sending and watching them.
  const words = {
    open: tr('Open a recording'),
    openTitle: tr('Open a recording, to watch it (a file, or drop one on the page)'),
    link: tr('Copy a link'),
    linkTitle: tr('Copy a link that holds this session: opened, it plays the recording'),
    linkCopied: tr('The link is copied: opened, it plays this session.'),
    linkShown: tr('The link to this session:'),
    badLink: tr('This link holds no recording that can be read.'),
    tooLarge: tr('That file is too large for a recording (16 MB at most).'),
    unreadable: tr('That file cannot be read.'),
    cannotPlay: tr('This recording cannot be played.'),
    played: tr('The recording has been played.'),
    watchAgain: tr('Watch again'),
    leaveGame: tr('Opening a recording ends the game in play. Open it?'),
    linkName: tr('the link'),
  };
  document.documentElement.lang = language;
  // The manifest in the page's language, for a browser that installs it.
  const manifestLink = document.querySelector('link[rel="manifest"]');
  if (manifestLink && language !== 'en') manifestLink.href = 'manifest-' + language + '.webmanifest';

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const bar = document.getElementById('bar');
  const hintLine = document.getElementById('hint');
  const breakButton = document.getElementById('break');
  const loadingLine = document.getElementById('loading');
  const endBox = document.getElementById('end');
  const endedLine = document.getElementById('ended');
  const againButton = document.getElementById('again');
  const saidLine = document.getElementById('said');
  const saveButton = document.getElementById('save');
  const shotButton = document.getElementById('shot');
  const soundButton = document.getElementById('sound');
  const toldLine = document.getElementById('told');
  const openButton = document.getElementById('open');
  const fileInput = document.getElementById('file');
  const linkButton = document.getElementById('link');
  const noticeLine = document.getElementById('notice');
  const watchButton = document.getElementById('watch');
  // The page's own words, in its language.
  loadingLine.textContent = tr('Loading the game…');
  canvas.textContent = tr('MORVIKANTA needs a browser that shows a canvas.');
  canvas.setAttribute('aria-label', tr("MORVIKANTA, the game's screen: the menu in text, or the board of seven columns A " +
                                        "to G. Its keys go to the game; Shift+Tab reaches the page's buttons."));
  againButton.textContent = tr('Play again');
  breakButton.textContent = tr('Break');
  breakButton.title = tr("Ctrl+Break: end the run at once, as the old machine's Ctrl-Break did");
  saveButton.textContent = tr('Save recording');
  saveButton.title = tr("Save this session's keys, to be played again with --replay");
  shotButton.textContent = tr('Save screen');
  shotButton.title = tr('Save the screen as a PNG picture (F12 in the window and the terminal)');
  openButton.textContent = words.open;
  openButton.title = words.openTitle;
  linkButton.textContent = words.link;
  linkButton.title = words.linkTitle;
  watchButton.textContent = words.watchAgain;
  // The page's tests ask for the call trace with ?trace in the address, and
  // for a session unrecorded (its time of day the browser's own) with
  // ?unrecorded.
  const asked = new URLSearchParams(location.search);
  const tracing = asked.has('trace');
  const recorded = !asked.has('unrecorded');
  const utf8 = new TextEncoder();

  let running = false;   // a run is under way and takes input
  let queue = [];        // input the program has not taken yet: [kind, a, b]
  let wake = null;       // ends the program's sleep
  let image = null;      // the canvas's pixels
  let audio = null;      // the AudioContext, made at the first key or touch
  let audioFailed = false;
  let nextSoundAt = 0;   // where the next samples go on the audio clock
  let compiled = null;   // the WebAssembly module, compiled once for every run
  let inGame = false;    // a game is under way: leaving the page loses it
  let blank = false;     // the canvas shows a screen of one colour
  let lastPicture = null;  // the last screen that was not, kept while it is
  let program = null;    // the run's instance of the program
  let recording = null;  // the run's recording: its lines so far (UTF-8 parts) and its last lines if it ended now
  let recordedAt = null; // when its run started, for the file's name
  let outputs = new Map();  // the run's output files by name (--trace): their parts as written
  let muted = false;     // the sound is off (the sound key, the host's choice)
  let gain = null;       // the audio's volume: silent while muted
  let hinted = { wait: 'Nothing', sound: -1, said: '' };  // what the bar shows, as the program last said it
  // Click or tap: how the person points, as they last did (a coarse pointer
  // until then is a finger's).
  let pointerKind = window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 'touch' : 'mouse';
  let replay = null;     // the recording the run plays, { name, bytes }, or null for a game
  let kept = null;       // what a run that starts again hands the next one (web.cpp)
  let runId = 0;         // the run under way: an instance of an earlier one never wakes again
  let watching = null;   // while a recording plays: where it stands and the viewer's keys

  // What the test hook tells.
  const seen = { screen: null, frames: 0, lastShowMs: 0, wait: 'Nothing', keyWaits: 0, keys: [], ended: null, firstMenuMs: null,
                 sound: { samples: 0, sounding: 0, heard: 0 }, said: [], runs: 0 };

  // The program's side calls these (web.cpp).
  const page = {
    // Every screen in the same 4:3 frame, as a VGA monitor showed it: a
    // shorter one (the text screens' 400 lines) has rows shown twice, the
    // nearest row, never a blend (one line of each five in 400).
    show(rgb, width, height) {
      // A screen of one colour (the black one the run ends on after
      // quitting) hides the last picture: kept for the end of the run.
      let uniform = true;
      for (let i = 3; i < rgb.length && uniform; i += 3) {
        uniform = rgb[i] === rgb[0] && rgb[i + 1] === rgb[1] && rgb[i + 2] === rgb[2];
      }
      if (uniform && image && !blank) lastPicture = new ImageData(new Uint8ClampedArray(image.data), image.width, image.height);
      blank = uniform;
      loadingLine.hidden = true;
      // While a recording plays, its Q stops it.
      breakButton.hidden = !running || watching !== null;
      shotButton.hidden = !running;
      const frameHeight = Math.max(height, Math.floor(width * 3 / 4));
      if (!image || canvas.width !== width || canvas.height !== frameHeight) {
        canvas.width = width;
        canvas.height = frameHeight;
        image = context.createImageData(width, frameHeight);
        fit();
      }
      const d = image.data;
      for (let row = 0, j = 0; row < frameHeight; ++row) {
        const from = 3 * width * Math.floor(row * height / frameHeight);
        for (let i = from, end = from + 3 * width; i < end; i += 3, j += 4) {
          d[j] = rgb[i];
          d[j + 1] = rgb[i + 1];
          d[j + 2] = rgb[i + 2];
          d[j + 3] = 255;
        }
      }
      context.putImageData(image, 0, 0);
      seen.screen = { width, height, rgb: rgb.slice() };
      ++seen.frames;
      seen.lastShowMs = performance.now();
    },

    describe(told) {
      if (told.keys) namedKeys = new Map(Object.entries(told.keys));
      if (told.waits) waits = told.waits;
    },

    // The wait now, whether the sound is on (1, 0; -1: no sound here), and
    // what the program said of its own keys (a screen saved), until the
    // next key.
    hint(wait, sound, said) {
      hinted = { wait, sound, said };
      showHint();
      seen.wait = wait;
      noteWait(wait);
      showSave();
      if (wait === 'Menu' && seen.firstMenuMs === null) {
        seen.firstMenuMs = -1;
        requestAnimationFrame(() => {
          seen.firstMenuMs = performance.now();
          keepForOffline();
        });
      }
    },

    // The page's words for the program's (platform/os/catalogue_page.cpp).
    tr,
    trPlural,

    // The sound on the page's side silent at once, even what it was handed.
    mute(on) {
      muted = on;
      if (gain) gain.gain.value = muted ? 0 : 1;
    },

    // Offers `bytes` as the download `name` (the screen, saved).
    download(bytes, type, name) { offer(new Blob([bytes], { type }), name); },

    // The words of the status row, for screen readers.
    status(words) {
      saidLine.textContent = words;
      seen.said.push(words);
      if (seen.said.length > 64) seen.said.shift();
    },

    takeInput(capacity) { return queue.splice(0, capacity); },

    sleep(ms, forKey) {
      if (forKey) ++seen.keyWaits;
      if (queue.length) return Promise.resolve();
      const run = runId;
      return new Promise(resolve => {
        const timer = ms >= 0 ? setTimeout(done, ms) : 0;
        function done() {
          clearTimeout(timer);
          // The page has started another run over this one: it stays asleep.
          if (run !== runId) return;
          wake = null;
          resolve();
        }
        wake = done;
      });
    },

    // Samples straight after the ones before (or, `fresh`, from now) on the
    // audio clock; with no running audio they are dropped: silence.
    sound(samples, fresh) {
      if (!audio || audio.state !== 'running') return;
      try {
        const buffer = audio.createBuffer(1, samples.length, kSampleRate);
        const data = buffer.getChannelData(0);
        let sounding = 0;
        for (let i = 0; i < samples.length; ++i) {
          data[i] = samples[i] / 32768;
          if (samples[i]) ++sounding;
        }
        const source = audio.createBufferSource();
        source.buffer = buffer;
        if (!gain) {
          gain = audio.createGain();
          gain.gain.value = muted ? 0 : 1;
          gain.connect(audio.destination);
        }
        source.connect(gain);
        // Samples that come late (the page was busy) start now, the rest
        // still one after the other.
        if (fresh || nextSoundAt < audio.currentTime) nextSoundAt = audio.currentTime;
        source.start(nextSoundAt);
        nextSoundAt += samples.length / kSampleRate;
        seen.sound.samples += samples.length;
        seen.sound.sounding += sounding;
        if (!muted) seen.sound.heard += sounding;
      } catch (e) {
        // No sound: silence.
      }
    },

    // The program's recording of the session (--record), as it grows and
    // its end moves on: a save at any moment holds every key read so far.
    recording(added, last) {
      if (!recording) recording = { parts: [], last: null };
      if (added.length) recording.parts.push(added);
      recording.last = last;
      showSave();
    },

    // More of the output file `name` (the program's files are the page's).
    output(name, bytes, fresh) {
      if (fresh || !outputs.has(name)) outputs.set(name, []);
      outputs.get(name).push(bytes);
    },

    noteKey(kind, code) {
      seen.keys.push([kind, code]);
      if (seen.keys.length > 64) seen.keys.shift();
    },

    // While a recording plays: where it stands and the viewer's keys, as
    // buttons (null once it no longer plays: the game's own again).
    watching(told) {
      watching = told;
      if (told) {
        const where = document.createElement('span');
        where.className = 'where';
        where.textContent = told.where;
        hintLine.replaceChildren(where, ' ', ...hintParts(told.keys));
      } else {
        hintLine.replaceChildren(...hintParts(waits[seen.wait]));
      }
      breakButton.hidden = !running || watching !== null;
      noteWait(seen.wait);
      fit();
    },

    // The file the command line names, for the program to read: the
    // recording the run plays.
    input(name) { return replay && name === replay.name ? replay.bytes : null; },

    // A run that starts again (a recording watched, going back) hands its
    // state on; the next run takes it.
    keep(state) { kept = state; },
    kept() {
      const state = kept;
      kept = null;
      return state;
    },
  };

  // Kept for playing offline (service-worker.js) where the browser has
  // service workers (not for a page opened from a file); asked once the
  // first menu is painted, so that the worker's copies of the files do not slow
  // down the first visit.
  function keepForOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('service-worker.js').catch(error => console.warn('Not kept for offline play:', error));
  }

  // A wait's words: "1/2: change, Enter: choose", each key that is one key a
  // button; " or click a column" (or tap, by how the person points) after
  // the first keys where the wait has places to point at.
  function hintParts(wait) {
    const parts = [];
    (wait ? wait.hints : []).forEach((hint, i) => {
      if (i > 0) parts.push(', ');
      const keys = [];
      hint.keys.forEach(([word, code], k) => {
        if (k > 0) keys.push('/');
        keys.push(code ? keyButton(tr(word), [kChar, code, 0]) : tr(word));
      });
      if (i === 0 && wait.zoneIs) {
        // The keys stand where the words put "%s".
        const words = fill(pointerKind === 'touch' ? tr('%s or tap %s') : tr('%s or click %s'), '\0', tr(wait.zoneIs));
        const [before, after] = words.split('\0');
        parts.push(before, ...keys, after);
      } else {
        parts.push(...keys);
      }
      parts.push(': ' + tr(hint.does));
    });
    return parts;
  }

  // The bar as the program last said it: what it said of its own keys, the
  // keys that matter, and the sound's button.
  function showHint() {
    toldLine.textContent = hinted.said;
    // While a recording plays, the bar has the viewer's keys (watching).
    if (!watching) hintLine.replaceChildren(...hintParts(waits[hinted.wait]));
    soundButton.hidden = !running || hinted.sound < 0;
    soundButton.textContent = hinted.sound > 0 ? tr('Sound: on') : tr('Sound: off');
    fit();  // a narrow window may wrap the bar's line
  }

  // A button that presses a key: reached by Tab, and by a click or a tap
  // that leaves the keyboard's focus where it was (on the game).
  function keyButton(label, item) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = label;
    button.addEventListener('pointerdown', e => e.preventDefault());
    button.addEventListener('click', () => {
      if (running) post(item);
    });
    return button;
  }

  // The session so far can be kept from the menu, after a game, and once
  // the run has ended.
  function showSave() {
    const hidden = !(recording && (!running || seen.wait === 'Menu' || seen.wait === 'AfterGame'));
    const closed = running && seen.wait !== 'Menu';
    if (saveButton.hidden !== hidden || openButton.hidden !== closed) {
      saveButton.hidden = linkButton.hidden = hidden;
      openButton.hidden = closed;
      fit();
    }
  }

  // The browser downloads `blob` as the file `name`.
  function offer(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The session's recording so far, whole.
  function recordingBytes() {
    return new Blob([...recording.parts, recording.last]);
  }

  // The recording as a file, named by when its session started.
  function saveRecording() {
    if (!recording) return;
    const two = n => String(n).padStart(2, '0');
    const d = recordedAt;
    offer(new Blob([recordingBytes()], { type: 'text/plain' }), 'morvikanta-' + d.getFullYear() + two(d.getMonth() + 1) +
          two(d.getDate()) + '-' + two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds()) + '.txt');
  }
  saveButton.addEventListener('click', saveRecording);
  // The host's own keys: the screen saved by the program (as --screenshot
  // writes it), the sound off and on (remembered by the program).
  shotButton.addEventListener('click', () => {
    if (running) post([kScreenshot, 0, 0]);
  });
  soundButton.addEventListener('click', () => {
    if (running) post([kSoundSwitch, 0, 0]);
  });
  // A click or a tap on the bar's own buttons leaves the keyboard's focus
  // where it was.
  for (const button of [saveButton, shotButton, soundButton]) button.addEventListener('pointerdown', e => e.preventDefault());

  function post(item) {
    if (queue.length < kMaxQueued) queue.push(item);
    if (wake) wake();
    // A key the wait names, where the game reads it only later (Enter
    // during the tune after a game): the bar says at once what follows.
    const wait = waits[seen.wait];
    if (!watching && item[0] === kChar && wait && wait.keyWaiting &&
        wait.hints.some(hint => hint.keys.some(([, code]) => code === item[1]))) {
      hintLine.replaceChildren(tr(wait.keyWaiting));
    }
  }

  // Ctrl-Break, from the button as from the keys.
  breakButton.addEventListener('pointerdown', e => e.preventDefault());
  breakButton.addEventListener('click', () => {
    if (running) post([kBreak, 0, 0]);
  });

  // A game runs from its first move until the menu is back: leaving the
  // page then loses it, and the browser asks first. Not on the menu, and
  // not once the run has ended.
  function noteWait(wait) {
    // A recording that plays is no game of the person's: it loses nothing.
    if (watching) inGame = false;
    else if (wait === 'Move' || wait === 'AfterGame' || wait === 'Think') inGame = true;
    else if (wait === 'Menu') inGame = false;
  }
  window.addEventListener('beforeunload', e => {
    if (!running || !inGame) return;
    e.preventDefault();
    e.returnValue = '';
  });

  // Browsers start sound only on a person's key or touch.
  function startSound() {
    if (audioFailed) return;
    try {
      if (!audio) {
        const Context = window.AudioContext || window.webkitAudioContext;
        if (!Context) {
          audioFailed = true;
          return;
        }
        try {
          audio = new Context({ sampleRate: kSampleRate });
        } catch (e) {
          audio = new Context();  // the buffers' 48 kHz is then converted
        }
      }
      if (audio.state === 'suspended') audio.resume().catch(() => {});
    } catch (e) {
      audioFailed = true;
      audio = null;
    }
  }

  // The page's own buttons, in the order Tab reaches them (those shown).
  const barButtons = () => [...bar.querySelectorAll('button')].filter(b => !b.hidden && b.offsetParent);
  // Whether the game has the keyboard: the focus on the canvas, or on
  // nothing of the page's. With a button of the page's in focus, Tab,
  // Shift+Tab, Enter and Space are the button's (the browser's), and the
  // other keys still go to the game.
  const gameHasFocus = () => document.activeElement === canvas || !document.activeElement ||
                             document.activeElement === document.body;

  window.addEventListener('keydown', e => {
    if (e.isComposing) return;
    startSound();
    if (!running) return;
    const onGame = gameHasFocus();
    if (e.key === 'Tab' && !e.ctrlKey && !e.altKey && !e.metaKey) {
      // Shift+Tab leaves the game for the page's buttons, the last first;
      // Tab past the last button comes back to it. Tab on the game is the
      // game's, as the old PC's.
      const buttons = barButtons();
      if (onGame && e.shiftKey && buttons.length) {
        e.preventDefault();
        buttons[buttons.length - 1].focus();
        return;
      }
      if (!onGame) {
        if (!e.shiftKey && document.activeElement === buttons[buttons.length - 1]) {
          e.preventDefault();
          canvas.focus();
        }
        return;
      }
    }
    if (!onGame && (e.key === 'Enter' || e.key === ' ')) return;  // the button's
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    let items;
    // Ctrl+Break (Ctrl+Pause; some browsers call it Cancel) is the machine's
    // Ctrl-Break. Ctrl+C stays the browser's: copy.
    if (e.key === 'Cancel' || (e.ctrlKey && !e.altKey && !e.metaKey && (e.code === 'Pause' || e.key === 'Pause'))) {
      items = [[kBreak, 0, 0]];
    } else if ((e.ctrlKey || e.altKey || e.metaKey) && !altGr) {
      return;  // the browser's own shortcuts
    } else if (e.key === 'F12' && e.shiftKey) {
      items = [[kSoundSwitch, 0, 0]];  // the host's sound key (F12 alone stays the browser's)
    } else if (e.key === 'PrintScreen') {
      items = [[kScreenshot, 0, 0]];  // where the browser gives it
    } else if (namedKeys.has(e.key)) {
      items = [[...namedKeys.get(e.key), 0]];
    } else if ([...e.key].length === 1) {
      items = Array.from(utf8.encode(e.key), byte => [kTextByte, byte, 0]);
    } else {
      return;  // Shift, a dead key and the like: nothing yet
    }
    e.preventDefault();
    items.forEach(post);
  });

  // How the person points: the words say "click" or "tap" to match.
  window.addEventListener('pointerdown', e => {
    const kind = e.pointerType === 'touch' ? 'touch' : 'mouse';
    if (kind === pointerKind) return;
    pointerKind = kind;
    showHint();
  }, true);

  // A touch is a person's gesture only when it ends.
  window.addEventListener('pointerdown', startSound);
  window.addEventListener('pointerup', startSound);

  // A click, or a tap of one finger, is a point on the screen when it ends
  // where it began; a second finger (a pinch that zooms) or the browser
  // taking the touch over makes it none.
  let pointer = null;  // the pointer of the click under way; -1: none counts
  canvas.addEventListener('pointerdown', e => {
    pointer = e.isPrimary ? e.pointerId : -1;
    if (e.pointerType === 'mouse') e.preventDefault();
    canvas.focus({ preventScroll: true });  // the game has the keyboard
  });
  canvas.addEventListener('pointercancel', () => { pointer = -1; });
  canvas.addEventListener('pointerup', e => {
    const mine = pointer === e.pointerId;
    pointer = null;
    if (!mine || !running) return;
    const r = canvas.getBoundingClientRect();
    const x = Math.floor((e.clientX - r.left) * canvas.width / r.width);
    // The machine's row under the point (the frame may show rows twice).
    const screen = seen.screen;
    const frameY = Math.floor((e.clientY - r.top) * canvas.height / r.height);
    if (x < 0 || frameY < 0 || x >= canvas.width || frameY >= canvas.height) return;
    post([kPoint, x, screen ? Math.floor(frameY * screen.height / canvas.height) : frameY]);
  });

  // The canvas as large as the window lets it be, its proportions exact and
  // its corners on whole device pixels (else the browser blurs it), the bar
  // under it; the two together in the window's middle.
  function fit() {
    const w = canvas.width, h = canvas.height;
    const gcd = (a, b) => (b ? gcd(b, a % b) : a);
    const g = gcd(w, h);
    const ratio = window.devicePixelRatio || 1;
    const barHeight = Math.ceil(bar.offsetHeight * ratio);
    // The layout's viewport, which a pinch's zoom leaves as it is.
    const view = document.documentElement;
    const roomW = Math.floor(view.clientWidth * ratio);
    const roomH = Math.floor(view.clientHeight * ratio) - barHeight;
    const k = Math.max(1, Math.floor(Math.min(roomW / (w / g), roomH / (h / g))));
    const width = k * (w / g), height = k * (h / g);
    const left = Math.max(0, Math.floor((roomW - width) / 2));
    const top = Math.max(0, Math.floor((roomH - height) / 2));
    for (const over of [canvas, loadingLine, endBox]) {
      over.style.width = width / ratio + 'px';
      over.style.height = height / ratio + 'px';
      over.style.left = left / ratio + 'px';
      over.style.top = top / ratio + 'px';
    }
    bar.style.top = (top + height) / ratio + 'px';
  }
  window.addEventListener('resize', fit);

  function compileProgram() {
    const bytes = () => fetch('morvikanta.wasm').then(r => {
      if (!r.ok) throw new Error('morvikanta.wasm: ' + r.status);
      return r.arrayBuffer();
    });
    if (!WebAssembly.compileStreaming) return bytes().then(b => WebAssembly.compile(b));
    // A server that does not call it application/wasm gets the slower way.
    return WebAssembly.compileStreaming(fetch('morvikanta.wasm')).catch(() => bytes().then(b => WebAssembly.compile(b)));
  }

  // The run's end over its last picture, dimmed: what ended it in words (the
  // exit status and the lines the program said as it ended in small), and
  // the button to play again.
  function ended(status, lines) {
    running = false;
    inGame = false;
    queue = [];
    wake = null;
    watching = null;
    seen.ended = status === null ? 'failed' : status;
    seen.wait = 'Nothing';
    if (blank && lastPicture) {
      canvas.width = lastPicture.width;
      canvas.height = lastPicture.height;
      context.putImageData(lastPicture, 0, 0);
      image = null;
    }
    // Plain words first; the program's own (its exit status, its last lines)
    // in the detail line under them. A recording the program refuses says
    // why in its one line; one played to its end, or stopped, is one that
    // has been played.
    const headline = status === null                  ? tr('The game could not run.')
                     : replay && status === 2         ? words.cannotPlay
                     : replay && status === 255       ? words.played
                     : status === 1 && !lines.length  ? tr('You quit from the menu.')
                     : status === 255                 ? tr('The game was interrupted.')
                                                      : tr('The game has stopped.');
    const detail = document.createElement('small');
    detail.textContent = [status === null ? '' : fill(tr('exit status %s'), status), ...lines].filter(Boolean).join(' · ');
    endedLine.replaceChildren(headline, detail);
    hintLine.hidden = breakButton.hidden = loadingLine.hidden = shotButton.hidden = soundButton.hidden = true;
    toldLine.textContent = '';
    watchButton.hidden = !replay || status === 2;
    endBox.hidden = false;
    showSave();
    fit();
    (watchButton.hidden ? againButton : watchButton).focus();
  }

  // A line of the page's own in the bar (the link copied, a link or a file
  // that holds no recording), until the next run starts.
  function notice(...parts) {
    noticeLine.replaceChildren(...parts);
    noticeLine.hidden = false;
    fit();
  }

  // A run: a fresh instance of the program (its driver file built in), main
  // run to its end. It plays a game, or the recording `replay` holds;
  // `again`: it is a recording's run that starts again (going back), over
  // the last one's picture.
  function start(again = false) {
    const run = ++runId;
    ++seen.runs;
    endBox.hidden = saveButton.hidden = linkButton.hidden = soundButton.hidden = true;
    hintLine.hidden = false;
    hinted = { wait: 'Nothing', sound: -1, said: '' };
    toldLine.textContent = '';
    recording = null;
    watching = null;
    if (!again) {
      kept = null;
      recordedAt = new Date();
      hintLine.replaceChildren();
      saidLine.textContent = '';
      lastPicture = null;
      noticeLine.hidden = true;
    }
    inGame = false;
    againButton.blur();
    // Keys typed as a run starts again are the next run's.
    if (!again) queue = [];
    wake = null;
    seen.ended = null;
    seen.keys = [];
    running = true;
    canvas.focus({ preventScroll: true });
    const lines = [];
    const say = line => {
      lines.push(line);
      console.log(line);
    };
    outputs = new Map();
    compiled = compiled || compileProgram();
    compiled
      .then(module => MorvikantaModule({
        page,
        print: say,
        printErr: say,
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(module, imports).then(instance => receive(instance));
          return {};
        },
      }))
      .then(instance => {
        program = instance;
        // A session is recorded, for the page to offer as a file.
        const args = ['morvikanta'].concat(recorded ? ['--record', '/dev/null'] : [],
                                           replay ? ['--replay=' + replay.name] : [],
                                           tracing ? ['--trace', '/trace.txt'] : []);
        const sizes = args.map(a => program.lengthBytesUTF8(a) + 1);
        const argv = program._malloc(4 * (args.length + 1) + sizes.reduce((a, b) => a + b, 0));
        let at = argv + 4 * (args.length + 1);
        args.forEach((a, i) => {
          program.stringToUTF8(a, at, sizes[i]);
          program.HEAPU32[(argv >> 2) + i] = at;
          at += sizes[i];
        });
        program.HEAPU32[(argv >> 2) + args.length] = 0;
        return program.ccall('main', 'number', ['number', 'number'], [args.length, argv], { async: true });
      })
      .then(status => {
        if (run === runId) ended(status, lines);
      }, error => {
        if (run !== runId) return;
        // The program ends its instance as the run ends, with its exit
        // status (EndRun in platform/run.h), or to start again, its state
        // kept for the next one.
        if (error && error.name === 'ExitStatus') {
          if (kept !== null) {
            start(true);
          } else {
            ended(error.status, lines);
          }
          return;
        }
        compiled = null;
        ended(null, [String(error)]);
      });
  }
  againButton.addEventListener('click', () => {
    replay = null;
    start();
  });
  watchButton.addEventListener('click', () => start());

  // The recording in `bytes` (from a file, or a link) played: over a game in
  // play only if the person says so.
  function watch(name, bytes) {
    if (running && inGame && !window.confirm(words.leaveGame)) return;
    replay = { name, bytes };
    start();
  }

  // The longest recording the program reads (as a file: platform/files).
  const kMaxRecordingBytes = 16 << 20;

  function openFile(file) {
    if (!file) return;
    if (file.size > kMaxRecordingBytes) {
      notice(words.tooLarge);
      return;
    }
    // Its name as the program names it in a message (made safe there).
    file.arrayBuffer().then(buffer => watch(file.name.slice(0, 200) || 'recording.txt', new Uint8Array(buffer)),
                            () => notice(words.unreadable));
  }
  openButton.addEventListener('pointerdown', e => e.preventDefault());
  openButton.addEventListener('click', () => fileInput.click());
  fileInput.addEventListener('change', () => {
    openFile(fileInput.files[0]);
    fileInput.value = '';
  });
  window.addEventListener('dragover', e => {
    if (e.dataTransfer && [...e.dataTransfer.types].includes('Files')) e.preventDefault();
  });
  window.addEventListener('drop', e => {
    if (!e.dataTransfer || !e.dataTransfer.files.length) return;
    e.preventDefault();
    openFile(e.dataTransfer.files[0]);
  });

  // A link holds a recording after '#': compressed (deflate, where the
  // browser has CompressionStream) as "#r=...", or as it is as "#t=...", in
  // base64url. It is outside input: read to 16 MB at most however little the
  // link is, and only ever handed to the program, which refuses what is no
  // recording.
  const base64url = {
    encode(bytes) {
      let text = '';
      for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    },
    decode(text) {
      if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
      const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
      return Uint8Array.from(binary, c => c.charCodeAt(0));
    },
  };
  async function streamBytes(stream) {
    const reader = stream.getReader();
    const parts = [];
    for (let size = 0; ;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > kMaxRecordingBytes) {
        reader.cancel().catch(() => {});
        throw new Error('too large');
      }
      parts.push(value);
    }
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }
  async function linkOf(bytes) {
    const at = location.href.replace(/#.*$/, '');
    if (!window.CompressionStream) return at + '#t=' + base64url.encode(bytes);
    const packed = await streamBytes(new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate-raw')));
    return at + '#r=' + base64url.encode(packed);
  }
  async function recordingOfLink(hash) {
    const [, form, data] = /^#([rt])=(.*)$/.exec(hash) || [];
    if (!form) return null;
    const bytes = base64url.decode(data);
    if (form === 't') {
      if (bytes.length > kMaxRecordingBytes) throw new Error('too large');
      return bytes;
    }
    return streamBytes(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw')));
  }
  // The page opened with a link, or a link pasted into its address: its
  // recording played, or one line that says it holds none.
  function followLink() {
    if (!/^#[rt]=/.test(location.hash)) return false;
    recordingOfLink(location.hash).then(bytes => watch(words.linkName, bytes), () => {
      if (!running) {
        endedLine.replaceChildren(words.badLink);
        watchButton.hidden = true;
        hintLine.hidden = breakButton.hidden = loadingLine.hidden = true;
        endBox.hidden = false;
        fit();
      } else {
        notice(words.badLink);
      }
    });
    return true;
  }
  window.addEventListener('hashchange', followLink);

  linkButton.addEventListener('pointerdown', e => e.preventDefault());
  linkButton.addEventListener('click', () => {
    if (!recording) return;
    recordingBytes().arrayBuffer().then(buffer => linkOf(new Uint8Array(buffer))).then(link => {
      seen.link = link;
      const shown = () => {
        const field = document.createElement('input');
        field.readOnly = true;
        field.value = link;
        notice(words.linkShown, ' ', field);
        field.select();
      };
      if (!navigator.clipboard) {
        shown();
        return;
      }
      navigator.clipboard.writeText(link).then(() => notice(words.linkCopied), shown);
    });
  });

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  // The test hook: what the page was last given and what it did with it.
  window.morvikanta = {
    // What the program waits for, how often it went to sleep waiting for a
    // key with nothing else to do, and how many screens were shown.
    state: () => ({ wait: seen.wait, keyWaits: seen.keyWaits, frames: seen.frames }),
    // The machine's screen as last shown: its size and RGB pixels (base64).
    screen() {
      const s = seen.screen;
      return { width: s ? s.width : 0, height: s ? s.height : 0, rgb: s ? base64(s.rgb) : '', frames: seen.frames };
    },
    keys: () => seen.keys.slice(),          // [kind, code] as they reached the machine
    audio: () => (audio ? audio.state : 'none'),
    sound: () => ({ ...seen.sound }),       // the samples given to the audio context, how many of them not silent, and heard (not muted)
    ended: () => seen.ended,                // the last run's exit status, 'failed', or null while it runs
    firstMenuMs: () => (seen.firstMenuMs > 0 ? seen.firstMenuMs : null),  // the first menu painted, after navigation
    said: () => seen.said.slice(),          // the status row's words, as they were handed to the live region
    lastShowMs: () => seen.lastShowMs,      // when the last screen was put on the canvas (performance.now())
    // While a recording plays: where it stands and the viewer's keys (as
    // web.cpp tells them), or null.
    watching: () => watching,
    notice: () => (noticeLine.hidden ? null : noticeLine.textContent),
    runs: () => seen.runs,                  // the runs (instances of the program) started so far
    link: () => seen.link || null,          // the last link the page made
    // With ?trace: the run's call trace so far (whole up to its last wait).
    trace() {
      if (!tracing) return null;
      const decoder = new TextDecoder();
      return (outputs.get('/trace.txt') || []).map(part => decoder.decode(part, { stream: true })).join('') + decoder.decode();
    },
  };

  fit();
  if (!followLink()) start();
})();
