// The web page's words, made from the catalogues as the page is built:
//   node po/pagewords.mjs WORDS_JS MANIFEST_TEMPLATE PAGE_FOLDER LANG.mo...
// WORDS_JS: a script that goes before the page's own (page.js reads it),
// with every catalogue's texts by their English and its plural rule; in
// PAGE_FOLDER, the page's manifest in each language (manifest-LANG.webmanifest),
// its description in that language. Each LANG.mo is msgfmt's, in a folder
// LANG/LC_MESSAGES/ as gettext keeps it.
import fs from 'node:fs';
import path from 'node:path';

const [wordsFile, manifestTemplate, pageFolder, ...catalogueFiles] = process.argv.slice(2);
if (!catalogueFiles.length) {
  console.error('usage: pagewords.mjs WORDS_JS MANIFEST_TEMPLATE PAGE_FOLDER LANG.mo...');
  process.exit(2);
}

// A .mo file's texts: English (a plural's two forms joined by a NUL) to
// translation (a plural's forms joined by NULs), those that differ from
// their English, and the header's plural rule, a C expression of n.
function readCatalogue(file) {
  const bytes = fs.readFileSync(file);
  const magic = bytes.readUInt32LE(0);
  const read = magic === 0x950412de ? (at => bytes.readUInt32LE(at)) : (at => bytes.readUInt32BE(at));
  if (magic !== 0x950412de && bytes.readUInt32BE(0) !== 0x950412de) throw new Error(file + ' is no .mo file');
  const count = read(8), originals = read(12), translations = read(16);
  const text = (table, i) => bytes.toString('utf8', read(table + 8 * i + 4), read(table + 8 * i + 4) + read(table + 8 * i));
  const texts = {};
  let plural = 'n != 1';
  for (let i = 0; i < count; ++i) {
    const english = text(originals, i), translation = text(translations, i);
    if (english === '') {
      const rule = /^Plural-Forms:.*plural=([^;\n]*)/m.exec(translation);
      if (rule) plural = rule[1].trim();
    } else if (translation !== english) {
      texts[english] = translation;  // (a text that is its own English is left out)
    }
  }
  // The rule becomes the page's code: arithmetic on n, nothing else.
  if (/[^n0-9 ()?:!=<>&|%+*-]/.test(plural)) throw new Error(file + ': a plural rule that is no expression of n: ' + plural);
  return { texts, plural };
}

const languages = catalogueFiles.map(file => [path.basename(path.dirname(path.dirname(file))), readCatalogue(file)]);

const entries = languages.map(([language, { texts, plural }]) =>
  '  ' + JSON.stringify(language) + ': {\n    plural: n => Number(' + plural + '),\n    texts: ' + JSON.stringify(texts) +
  ',\n  },');
fs.writeFileSync(wordsFile, [
  "// The page's words in each language, made from the catalogues in po/ by",
  "// po/pagewords.mjs as the page was built: a text's translation by its",
  "// English (a plural's forms by its two English ones, joined by a NUL), and",
  "// the language's plural rule. (No 'use strict' here: the script starts",
  "// with these lines, and the loader after them is no strict code.)",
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
