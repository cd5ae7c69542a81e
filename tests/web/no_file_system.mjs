// The page's program is built without a file system (platform/frontends/web):
// what it would ask of one, Emscripten answers with calls that do nothing
// and report success, so none may be left among what the program imports
// from its loader. Standard output and standard error, which reach the
// page's lines, are streams that need only writing, closing and seeking.
// The loader is read as the link wrote it, in the build folder, by its
// names (the page's copy is minified).
//   node no_file_system.mjs BUILD_FOLDER
import fs from 'node:fs';
import path from 'node:path';

const [buildFolder] = process.argv.slice(2);
if (!buildFolder) {
  console.error('usage: node no_file_system.mjs BUILD_FOLDER');
  process.exit(2);
}
const loader = fs.readFileSync(path.join(buildFolder, 'morvikanta.js'), 'utf8');
const table = /asmLibraryArg\s*=\s*\{([^}]*)\}/.exec(loader);
if (!table) {
  console.log('FAIL - the loader\'s table of what the program imports is not in morvikanta.js');
  process.exit(1);
}
const imported = table[1].split(',').map(entry => entry.split(':')[1].trim());
const kStreams = new Set(['_fd_write', '_fd_close', '_fd_seek']);
const files = imported.filter(name => /^(___syscall_|_fd_)/.test(name) && !kStreams.has(name));
console.log(files.length ? `FAIL - of the ${imported.length} calls the program imports, these ask for files: ${files.join(', ')}`
                         : `ok - of the ${imported.length} calls the program imports, none asks for a file`);
process.exit(files.length ? 1 : 0);
