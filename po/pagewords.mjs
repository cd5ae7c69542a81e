// The web page's words, made from the catalogues as the page is built:
//   node po/pagewords.mjs WORDS_JS MANIFEST_TEMPLATE PAGE_FOLDER TEMPLATE LANG.mo...
// WORDS_JS: a script that goes before the page's own (page.js reads it),
// with every catalogue's texts that the page can say (TEMPLATE, the
// template po/morvikanta.pot, tells who says which) by their English, and
// its plural rule; in PAGE_FOLDER, the page's manifest in each language
// (manifest-LANG.webmanifest), its description in that language. Each
// LANG.mo is msgfmt's, in a folder LANG/LC_MESSAGES/ as gettext keeps it.
import fs from 'node:fs';
import path from 'node:path';

import { readCatalogue, readTemplate } from './catalogue.mjs';

const [wordsFile, manifestTemplate, pageFolder, templateFile, ...catalogueFiles] = process.argv.slice(2);
if (!catalogueFiles.length) {
  console.error('usage: pagewords.mjs WORDS_JS MANIFEST_TEMPLATE PAGE_FOLDER TEMPLATE LANG.mo...');
  process.exit(2);
}

// The files whose words the page never says: the manual page's (app/), the
// options' and --help's (the page gives the program its options itself),
// the other front ends' and sound devices', this script's own (the
// manifests'), and a native file that a FILE_page.cpp of the page's build
// stands in for. tests/web/page_words.mjs checks that the page keeps every
// text its script and its program can say.
const kNeverOnThePage = [/^app\//, /^platform\/host\/options\.cpp$/, /^platform\/frontends\/(?!web\/)[^/]+\//,
                         /^platform\/speaker\/(alsa|sdl)\.cpp$/, /^po\//];
const tree = path.dirname(path.dirname(path.resolve(templateFile)));
const saidOnThePage = file => !kNeverOnThePage.some(pattern => pattern.test(file)) &&
                              !(file.endsWith('.cpp') && fs.existsSync(path.join(tree, file.replace(/\.cpp$/, '_page.cpp'))));
const pageTexts = new Set([...readTemplate(templateFile)].filter(([, files]) => files.some(saidOnThePage))
                                                        .map(([english]) => english));

const languages = catalogueFiles.map(file => [path.basename(path.dirname(path.dirname(file))), readCatalogue(file)]);

const entries = languages.map(([language, { texts, plural }]) => {
  const said = Object.fromEntries(Object.entries(texts).filter(([english]) => pageTexts.has(english)));
  return '  ' + JSON.stringify(language) + ': {\n    plural: n => Number(' + plural + '),\n    texts: ' + JSON.stringify(said) +
         ',\n  },';
});
fs.writeFileSync(wordsFile, [
  "// The page's words in each language, made from the catalogues in po/ by",
  "// po/pagewords.mjs as the page was built: each text the page can say, its",
  "// translation by its English (a plural's forms by its two English ones,",
  "// joined by a NUL), and the language's plural rule. (No 'use strict' here:",
  "// the script starts with these lines, and the loader after them is no",
  "// strict code.)",
  'const MorvikantaWords = {',
  ...entries,
  '};',
  ''].join('\n'));

// The manifest in each language.
const manifest = JSON.parse(fs.readFileSync(manifestTemplate, 'utf8'));
for (const [language, { texts }] of languages) {
  const tr = english => texts[english] || english;
  const said = { ...manifest, lang: language, description: tr('Four in a row against the computer, in Swedish') };
  fs.writeFileSync(path.join(pageFolder, 'manifest-' + language + '.webmanifest'), JSON.stringify(said, null, 2) + '\n');
}
