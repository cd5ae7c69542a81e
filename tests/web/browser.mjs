// What the web page's test and benchmark share: the page's folder served on
// 127.0.0.1 (a port of its own), Debian's chromium started headless with the
// flags this machine's closed network needs, and PNG screenshots read back.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const kTypes = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                 '.png': 'image/png', '.svg': 'image/svg+xml', '.webmanifest': 'application/manifest+json' };

// Serves the files of `folder` (nothing outside it); resolves to
// { url, close() }. With `gzip`, each file goes gzipped (level 6) to a
// browser that takes it so, as a web server on the internet sends it.
export async function servePage(folder, { gzip = false } = {}) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    const file = path.join(root, name === '/' ? 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      response.writeHead(403).end();
      return;
    }
    fs.readFile(file, (error, data) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': kTypes[path.extname(file)] || 'application/octet-stream' };
      if (gzip && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
        data = zlib.gzipSync(data, { level: 6 });
        headers['Content-Encoding'] = 'gzip';
      }
      headers['Content-Length'] = data.length;
      response.writeHead(200, headers);
      response.end(data);
    });
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    close: () => new Promise(resolve => server.close(resolve)),
  };
}

// Debian's chromium, headless, in a fresh profile of its own (playwright makes
// one for each launch); no connections beyond the page's. As root, without
// its sandbox, which does not start for root. `args`: more of chromium's
// flags (--lang=sv).
export function launchChromium(args = []) {
  const executablePath = process.env.CHROMIUM || '/usr/bin/chromium';
  if (!fs.existsSync(executablePath)) throw new Error(`no browser at ${executablePath} (./setup.sh tests installs chromium)`);
  return chromium.launch({
    executablePath,
    headless: true,
    args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync', ...args],
  });
}

// An 8-bit RGB or RGBA PNG (as browsers write screenshots) as
// { width, height, pixel(x, y) -> [r, g, b] }.
export function readPng(bytes) {
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG');
  let offset = 8, width = 0, height = 0, channels = 0;
  const packed = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset);
    const type = bytes.toString('latin1', offset + 4, offset + 8);
    const data = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      const depth = data[8], colour = data[9], interlace = data[12];
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error(`a PNG form this reader does not know (${depth}/${colour}/${interlace})`);
    } else if (type === 'IDAT') {
      packed.push(data);
    }
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(packed));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = v & 0xff;
    }
  }
  return {
    width,
    height,
    pixel: (x, y) => {
      const at = y * stride + x * channels;
      return [pixels[at], pixels[at + 1], pixels[at + 2]];
    },
  };
}

// The arguments of a test that plays the page beside the desktop build:
// [PAGE_FOLDER, MORVIKANTA], the program as an absolute path; a usage line
// (status 2) where they are missing, and a skip (status 77) where there is
// no desktop build.
export function pageAndDesktop(script) {
  const [pageFolder, program] = process.argv.slice(2);
  if (!pageFolder || !program) {
    console.error(`usage: node ${script} PAGE_FOLDER MORVIKANTA`);
    process.exit(2);
  }
  if (!fs.existsSync(program)) {
    console.log(`skipped: no desktop build at ${program}`);
    process.exit(77);
  }
  return [pageFolder, path.resolve(program)];
}

// A test's checks, each one line ("ok - ..." or "FAIL - ..."): check(ok,
// what) returns ok; failed() counts those that failed.
export function checks() {
  let failed = 0;
  return {
    check(ok, what) {
      console.log(`${ok ? 'ok' : 'FAIL'} - ${what}`);
      if (!ok) ++failed;
      return ok;
    },
    failed: () => failed,
  };
}

// A test on one page of the page served from `pageFolder` in Chromium
// (`options` for its newPage): body({ page, browser, server }) makes the
// test's checks; then one more, that the page threw no error. The status
// to exit with: 0 where every check of `checks` held, else 1 (a throw said
// in a FAIL line); the browser, the server and the folder `work` are gone
// however it ends.
export async function testOnPage(pageFolder, work, options, { check, failed }, body) {
  const server = await servePage(pageFolder);
  const browser = await launchChromium();
  let status = 1;
  try {
    const page = await browser.newPage(options);
    const problems = [];
    page.on('pageerror', error => problems.push(String(error)));
    await body({ page, browser, server });
    check(problems.length === 0, `no errors on the page${problems.length ? ': ' + problems.join('; ') : ''}`);
    status = failed() ? 1 : 0;
  } catch (error) {
    console.log(`FAIL - ${error.message}`);
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  return status;
}
