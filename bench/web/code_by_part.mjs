// What the page's WebAssembly holds, by part: the bytes of code of each
// function (the code section's bodies), summed by where the function comes
// from: the game, its drawing, the platform layer, the C++ library, the C
// run-time, and what the toolchain writes itself (Asyncify's bookkeeping,
// the calls to the loader). Also the data, and the biggest functions.
//   node bench/web/code_by_part.mjs [BUILD_FOLDER (build-web)] [TOP (25)]
// The web build writes the names of the functions beside its program
// (morvikanta.js.symbols); each name is looked up in the archives of the
// build and in Emscripten's libraries (with emnm, Emscripten's own nm).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const build = process.argv[2] || path.join(here, '../../build-web');
const top = Number(process.argv[3] || 25);
const wasm = fs.readFileSync(path.join(build, 'morvikanta.wasm'));
const symbols = new Map(fs.readFileSync(path.join(build, 'morvikanta.js.symbols'), 'utf8').split('\n').filter(Boolean)
  .map(line => {
    const colon = line.indexOf(':');
    // Demangled, with the characters beyond a name's as \XX.
    const name = line.slice(colon + 1).replace(/\\([0-9a-f]{2})/g, (_, hex) => String.fromCharCode(parseInt(hex, 16)));
    return [Number(line.slice(0, colon)), name];
  }));

// The sections of the module, and the body size of each function defined in it.
function readModule(bytes) {
  let at = 8;
  const skip = () => {
    const length = uleb();
    at += length;
  };
  const uleb = () => {
    let value = 0, shift = 0, byte;
    do {
      byte = bytes[at++];
      value += (byte & 0x7f) * 2 ** shift;
      shift += 7;
    } while (byte & 0x80);
    return value;
  };
  const sections = [];
  let imported = 0;
  const bodies = [];
  while (at < bytes.length) {
    const id = bytes[at++];
    const size = uleb();
    const end = at + size;
    sections.push({ id, size });
    if (id === 2) {  // imports: functions come first in the index space
      for (let n = uleb(); n > 0; --n) {
        skip();  // the module's name
        skip();  // the import's
        const kind = bytes[at++];
        if (kind === 0) {
          uleb();
          ++imported;
        } else if (kind === 1) {
          at++;
          if (uleb() & 1) uleb();
          uleb();
        } else if (kind === 2) {
          if (uleb() & 1) uleb();
          uleb();
        } else if (kind === 3) {
          at += 2;
        } else {
          uleb();
        }
      }
    } else if (id === 10) {  // code
      for (let n = uleb(), i = 0; i < n; ++i) {
        const length = uleb();
        bodies.push({ index: imported + i, size: length });
        at += length;
      }
    }
    at = end;
  }
  return { sections, bodies };
}

// Which archive member defines each name: the archives the program is linked
// from (the build's Ninja file names them), then Emscripten's libraries.
function definitions() {
  const ninja = fs.readFileSync(path.join(build, 'build.ninja'), 'utf8');
  const link = /^build morvikanta\.js:[^\n]*\n(?:  [^\n]*\n)*?  LINK_LIBRARIES = ([^\n]*)/m.exec(ninja);
  if (!link) throw new Error(`no link of morvikanta.js in ${path.join(build, 'build.ninja')}`);
  const archives = link[1].split(/\s+/).filter(name => name.endsWith('.a')).map(name => path.join(build, name));
  const sysroot = path.join(execFileSync('em-config', ['CACHE'], { encoding: 'utf8' }).trim(), 'sysroot/lib/wasm32-emscripten');
  // Each library's variants (with or without exceptions) define the same names.
  for (const lib of ['libc.a', 'libc++.a', 'libc++abi.a', 'libemmalloc.a', 'libdlmalloc.a', 'libcompiler_rt.a', 'libstubs.a',
                     'libnoexit.a', 'libhtml5.a']) {
    if (fs.existsSync(path.join(sysroot, lib))) archives.push(path.join(sysroot, lib));
  }
  const where = new Map();
  for (const archive of archives) {
    const out = execFileSync('emnm', ['-A', '-C', '--defined-only', archive],
                             { encoding: 'utf8', maxBuffer: 1 << 26, stdio: ['ignore', 'pipe', 'ignore'] });
    for (const line of out.split('\n')) {
      // archive:member: address type name
      const m = /^(.*?):([^:]+): (?:[0-9a-f]+|-+)? ?[A-Za-z] (.+)$/.exec(line);
      if (m && !where.has(m[3])) where.set(m[3], { archive: path.relative(build, m[1]), member: m[2] });
    }
  }
  return where;
}

// Where a function is defined: its archive and member; a name the
// optimiser made twice ends in ".N".
const where = definitions();
const definedAt = name => where.get(name) || where.get(name.replace(/\.\d+$/, ''));

// The part a function belongs to: the C++ library's templates by their
// names, wherever they were made for our types; the rest by the archive (and
// member) it comes from.
const kGame = ['menu/', 'game/', 'player/', 'pictures-and-sounds/', 'board/', 'app/'];
function partOf(name, from) {
  if (/^(\w+ )*(std::|__cxxabiv1::)/.test(name)) return 'the C++ library';
  if (!from) {
    // C++'s main is __main_argc_argv in the archive.
    if (name === 'main') return 'the game';
    if (/^(asyncify_|dynCall_|legalstub\$|legalfunc\$|byn\$|stackSave|stackRestore|stackAlloc|emscripten_stack_|__wasm_)/.test(name)) {
      return 'what the toolchain writes';
    }
    return 'not found (inlined or generated)';
  }
  const a = from.archive;
  if (a.includes('wasm32-emscripten')) return /libc\+\+/.test(a) ? 'the C++ library' : 'the C run-time';
  if (kGame.some(folder => a.startsWith(folder))) return 'the game';
  if (a === 'platform/libplatform.a' && from.member.startsWith('graphics.cpp')) return "the game's drawing (graphics.cpp)";
  return 'the platform layer';
}

const { sections, bodies } = readModule(wasm);
const byPart = new Map();
const functions = [];
for (const { index, size } of bodies) {
  const name = symbols.get(index) || `#${index}`;
  const from = definedAt(name);
  const part = partOf(name, from);
  byPart.set(part, (byPart.get(part) || 0) + size);
  functions.push({ name, size, part, from });
}
const code = bodies.reduce((sum, b) => sum + b.size, 0);
const sectionSize = id => sections.filter(s => s.id === id).reduce((sum, s) => sum + s.size, 0);
console.log(`${path.join(build, 'morvikanta.wasm')}: ${wasm.length} bytes; code ${code} bytes in ${bodies.length} functions, ` +
            `data ${sectionSize(11)} bytes`);
for (const [part, size] of [...byPart].sort((a, b) => b[1] - a[1])) {
  console.log(`  ${part.padEnd(40)} ${String(size).padStart(8)} bytes  ${((100 * size) / code).toFixed(1).padStart(5)} %`);
}

// By source file (archive member), then the biggest functions.
const byFile = new Map();
for (const f of functions) {
  const key = f.from ? `${path.basename(f.from.archive)}(${f.from.member})` : f.part;
  byFile.set(key, (byFile.get(key) || 0) + f.size);
}
console.log(`The ${top} biggest files:`);
for (const [file, size] of [...byFile].sort((a, b) => b[1] - a[1]).slice(0, top)) {
  console.log(`  ${String(size).padStart(8)}  ${file}`);
}
console.log(`The ${top} biggest functions:`);
for (const f of [...functions].sort((a, b) => b.size - a.size).slice(0, top)) {
  console.log(`  ${String(f.size).padStart(8)}  ${f.name.slice(0, 110)}`);
}
