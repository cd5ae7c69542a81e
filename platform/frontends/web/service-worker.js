// Keeps the page for playing offline: every file of it, in a cache named
// after this build of them (offline.cmake writes the name and the list when
// the page is built), and answers the page from there first. A new build is
// a new worker that keeps the new files under a new name; when it takes
// over (the pages the old one served are closed), the old cache goes.
'use strict';

const kCache = '@CACHE_NAME@';
const kFiles = [@CACHE_FILES@];

self.addEventListener('install', event => {
  // Past the browser's own cache: this build's files, not older ones kept there.
  event.waitUntil(caches.open(kCache).then(cache => cache.addAll(kFiles.map(file => new Request(file, { cache: 'reload' })))));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.startsWith('morvikanta-') && name !== kCache).map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(kCache)
    .then(cache => cache.match(event.request, { ignoreSearch: true }))
    .then(kept => kept || fetch(event.request)));
});
