// The service worker: keeps every file of the page, as this version built it, so that after one
// visit the page loads, plays and renders without a network. Each build lists its files and its
// version in offline-files.js; a new version's files replace the old ones when it takes over.
importScripts('offline-files.js'); // self.offlineVersion, self.offlineFiles
const cacheName = `tavorn-${self.offlineVersion}`;

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(cacheName).then((cache) => cache.addAll(self.offlineFiles)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(caches.keys()
        .then((names) => Promise.all(names.filter((name) => name.startsWith('tavorn-') && name !== cacheName).map((name) => caches.delete(name))))
        .then(() => self.clients.claim()));
});

// The kept copy first (with the headers it was served with, which keep the page cross-origin
// isolated), the network for anything else.
self.addEventListener('fetch', (event) => {
    if (event.request.method !== 'GET') return;
    event.respondWith(caches.open(cacheName)
        .then((cache) => cache.match(event.request, { ignoreSearch: true }))
        .then((kept) => kept ?? fetch(event.request)));
});
