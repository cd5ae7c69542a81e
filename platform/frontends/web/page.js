// The page around the game (web.cpp is the program's side of it): the canvas,
// keys and taps, the sound, the status row read out to screen readers, the
// end of a run and the start of a new one, and a small hook for the page's
// test (window.morvikanta).
//
// The program calls the page (Module.page) while it runs; the page never
// calls into the program. Its event handlers only queue what happened and
// wake the program's sleep, so nothing runs inside the paused program.
'use strict';

(function () {
  const kSampleRate = 48000;
  // The kinds of input web.cpp takes (its InputKind).
  const kChar = 1, kTwoCode = 2, kBreak = 3, kTextByte = 4, kPoint = 5;
  // Keys beyond this many, not yet taken by the program, are dropped, as a
  // full keyboard buffer drops them.
  const kMaxQueued = 256;
  // What the program tells as it starts (web.cpp): the keys it takes by the
  // browser's names for them, as [kind, code]; the game's waits by name,
  // each with the keys that matter in words and as buttons that press them
  // (a phone has no keys; a wait with places to tap says what one is).
  let namedKeys = new Map();
  let waits = {};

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

  // What the test hook tells.
  const seen = { screen: null, frames: 0, lastShowMs: 0, wait: 'Nothing', keyWaits: 0, keys: [], ended: null, firstMenuMs: null,
                 sound: { samples: 0, sounding: 0 }, said: [] };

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
      breakButton.hidden = !running;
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

    hint(wait) {
      hintLine.replaceChildren(...hintParts(waits[wait]));
      fit();  // a narrow window may wrap the bar's line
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
      return new Promise(resolve => {
        const timer = ms >= 0 ? setTimeout(done, ms) : 0;
        function done() {
          clearTimeout(timer);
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
        source.connect(audio.destination);
        // Samples that come late (the page was busy) start now, the rest
        // still one after the other.
        if (fresh || nextSoundAt < audio.currentTime) nextSoundAt = audio.currentTime;
        source.start(nextSoundAt);
        nextSoundAt += samples.length / kSampleRate;
        seen.sound.samples += samples.length;
        seen.sound.sounding += sounding;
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
  // button; " or a tap on a column" after the first keys where the wait has
  // places to tap.
  function hintParts(wait) {
    const parts = [];
    (wait ? wait.hints : []).forEach((hint, i) => {
      if (i > 0) parts.push(', ');
      hint.keys.forEach(([word, code], k) => {
        if (k > 0) parts.push('/');
        parts.push(code ? keyButton(word, [kChar, code, 0]) : word);
      });
      if (i === 0 && wait.zoneIs) parts.push(' or a tap on a ' + wait.zoneIs);
      parts.push(': ' + hint.does);
    });
    return parts;
  }

  // A button that presses a key, never taking the keyboard's focus.
  function keyButton(label, item) {
    const button = document.createElement('button');
    button.type = 'button';
    button.tabIndex = -1;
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
    if (saveButton.hidden !== hidden) {
      saveButton.hidden = hidden;
      fit();
    }
  }

  // The recording as a file, named by when its session started.
  function saveRecording() {
    if (!recording) return;
    const two = n => String(n).padStart(2, '0');
    const d = recordedAt;
    const name = 'morvikanta-' + d.getFullYear() + two(d.getMonth() + 1) + two(d.getDate()) + '-' + two(d.getHours()) +
                 two(d.getMinutes()) + two(d.getSeconds()) + '.txt';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([...recording.parts, recording.last], { type: 'text/plain' }));
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }
  saveButton.addEventListener('pointerdown', e => e.preventDefault());
  saveButton.addEventListener('click', saveRecording);

  function post(item) {
    if (queue.length < kMaxQueued) queue.push(item);
    if (wake) wake();
    // A key the wait names, where the game reads it only later (Enter
    // during the tune after a game): the bar says at once what follows.
    const wait = waits[seen.wait];
    if (item[0] === kChar && wait && wait.keyWaiting &&
        wait.hints.some(hint => hint.keys.some(([, code]) => code === item[1]))) {
      hintLine.replaceChildren(wait.keyWaiting);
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
    if (wait === 'Move' || wait === 'AfterGame' || wait === 'Think') inGame = true;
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

  window.addEventListener('keydown', e => {
    if (e.isComposing) return;
    startSound();
    if (!running) return;
    const altGr = e.getModifierState && e.getModifierState('AltGraph');
    let items;
    // Ctrl+Break (Ctrl+Pause; some browsers call it Cancel) is the machine's
    // Ctrl-Break. Ctrl+C stays the browser's: copy.
    if (e.key === 'Cancel' || (e.ctrlKey && !e.altKey && !e.metaKey && (e.code === 'Pause' || e.key === 'Pause'))) {
      items = [[kBreak, 0, 0]];
    } else if ((e.ctrlKey || e.altKey || e.metaKey) && !altGr) {
      return;  // the browser's own shortcuts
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
    seen.ended = status === null ? 'failed' : status;
    seen.wait = 'Nothing';
    if (blank && lastPicture) {
      canvas.width = lastPicture.width;
      canvas.height = lastPicture.height;
      context.putImageData(lastPicture, 0, 0);
      image = null;
    }
    const headline = status === null                  ? 'The game could not run.'
                     : status === 1 && !lines.length  ? 'The game has ended.'
                     : status === 255                 ? 'The game was interrupted.'
                                                      : 'The game has stopped.';
    const detail = document.createElement('small');
    detail.textContent = [status === null ? '' : 'exit status ' + status, ...lines].filter(Boolean).join(' · ');
    endedLine.replaceChildren(headline, detail);
    hintLine.hidden = breakButton.hidden = loadingLine.hidden = true;
    endBox.hidden = false;
    showSave();
    fit();
    againButton.focus();
  }

  // A run: a fresh instance of the program (its driver file built in), main
  // run to its end.
  function start() {
    endBox.hidden = saveButton.hidden = true;
    hintLine.hidden = false;
    recording = null;
    recordedAt = new Date();
    hintLine.replaceChildren();
    saidLine.textContent = '';
    lastPicture = null;
    inGame = false;
    againButton.blur();
    queue = [];
    seen.ended = null;
    seen.keys = [];
    running = true;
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
      .then(status => ended(status, lines), error => {
        // The program ends its instance as the run ends, with its exit
        // status (EndRun in platform/run.h).
        if (error && error.name === 'ExitStatus') {
          ended(error.status, lines);
          return;
        }
        compiled = null;
        ended(null, [String(error)]);
      });
  }
  againButton.addEventListener('click', start);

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
    sound: () => ({ ...seen.sound }),       // the samples given to the audio context, and how many of them not silent
    ended: () => seen.ended,                // the last run's exit status, 'failed', or null while it runs
    firstMenuMs: () => (seen.firstMenuMs > 0 ? seen.firstMenuMs : null),  // the first menu painted, after navigation
    said: () => seen.said.slice(),          // the status row's words, as they were handed to the live region
    lastShowMs: () => seen.lastShowMs,      // when the last screen was put on the canvas (performance.now())
    // With ?trace: the run's call trace so far (whole up to its last wait).
    trace() {
      if (!tracing) return null;
      const decoder = new TextDecoder();
      return (outputs.get('/trace.txt') || []).map(part => decoder.decode(part, { stream: true })).join('') + decoder.decode();
    },
  };

  fit();
  start();
})();
