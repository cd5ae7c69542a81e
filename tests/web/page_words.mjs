// The page keeps every text it can say, in each language as its catalogue
// translates it: each text of the page's script (the template's references
// to page.js), and each text its program can hand to the words (a text of
// the template that morvikanta.wasm holds as a string of its own), but for
// the options' and --help's (the page gives the program its options
// itself). The page's words are those that po/pagewords.mjs built into
// morvikanta.js, read as the link wrote it, in the build folder (the page's
// copy is minified).
//   node page_words.mjs BUILD_FOLDER TEMPLATE LOCALE_FOLDER
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

import { readCatalogue, readTemplate } from '../../po/catalogue.mjs';

const [buildFolder, templateFile, localeFolder] = process.argv.slice(2);
if (!localeFolder) {
  console.error('usage: node page_words.mjs BUILD_FOLDER TEMPLATE LOCALE_FOLDER');
  process.exit(2);
}
const script = fs.readFileSync(path.join(buildFolder, 'morvikanta.js'), 'utf8');
const table = /^const MorvikantaWords = (\{[^]*?\n\});$/m.exec(script);
if (!table) {
  console.log("FAIL - the page's words (const MorvikantaWords) are not in morvikanta.js");
  process.exit(1);
}
const pageWords = vm.runInNewContext('(' + table[1] + ')');
const program = fs.readFileSync(path.join(buildFolder, 'morvikanta.wasm')).toString('latin1');
// A string of the program, maybe the end of a longer one (the linker keeps
// a string that ends another once).
const inProgram = text => program.includes(Buffer.from(text + '\0', 'utf8').toString('latin1'));

const said = [...readTemplate(templateFile)].filter(([english, files]) =>
  files.includes('platform/frontends/web/page.js') ||
  (!files.every(file => file === 'platform/host/options.cpp') && english.split('\0').every(inProgram)));
let failed = 0;
for (const language of fs.readdirSync(localeFolder).sort()) {
  const { texts } = readCatalogue(path.join(localeFolder, language, 'LC_MESSAGES', 'morvikanta.mo'));
  const page = pageWords[language]?.texts ?? {};
  const missing = said.filter(([english]) => page[english] !== texts[english]).map(([english]) => english);
  failed += missing.length;
  console.log(missing.length ? `FAIL - the page's words in ${language} lack ${missing.length} of the ${said.length} it can say: ` +
                                   missing.map(english => JSON.stringify(english)).join(', ')
                             : `ok - the page's words in ${language} hold the ${said.length} texts it can say`);
}
process.exit(failed ? 1 : 0);
