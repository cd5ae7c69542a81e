// The catalogues as the page's build (pagewords.mjs) and its test
// (tests/web/page_words.mjs) read them.
import fs from 'node:fs';

// A .mo file's texts: English (a plural's two forms joined by a NUL) to
// translation (a plural's forms joined by NULs), those that differ from
// their English, and the header's plural rule, a C expression of n.
export function readCatalogue(file) {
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

// The template's texts (po/morvikanta.pot, as po/update.sh writes it): each
// English, keyed as a .mo file keys it, to the files that say it (its "#:"
// lines, relative to the tree the template is in).
export function readTemplate(file) {
  const said = new Map();
  let files = [], english = null, plural = null, last = null;
  const end = () => {
    if (english) said.set(plural === null ? english : english + '\0' + plural, files);
    files = [];
    english = plural = last = null;
  };
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    let m;
    if (line.startsWith('#:')) {
      if (english !== null) end();
      files.push(...line.slice(2).trim().split(/\s+/));
    } else if ((m = /^(msgid|msgid_plural|msgstr(?:\[\d+\])?) (".*")$/.exec(line))) {
      if (m[1] === 'msgid' && english !== null) end();
      last = m[1];
      if (last === 'msgid') english = JSON.parse(m[2]);
      else if (last === 'msgid_plural') plural = JSON.parse(m[2]);
    } else if (line.startsWith('"') && (last === 'msgid' || last === 'msgid_plural')) {
      if (last === 'msgid') english += JSON.parse(line);
      else plural += JSON.parse(line);
    } else if (line === '') {
      end();
    }
  }
  end();
  return said;
}
