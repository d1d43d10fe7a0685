// Keeps the game's files so that a later visit starts from here, with a few
// bytes of network or none: the page itself is asked for first (a new build
// is seen at once) and taken from here when the network does not answer; the
// program and its data carry their version in the address, so what is kept
// under an address never goes stale. A new build is a new list below, so the
// browser installs this worker again, which keeps the new files and lets the
// old ones go.
'use strict';
var BUILD = /*@FF_SW@*/{ build: 'unpacked', files: [] };
var CACHE = 'freefall-' + BUILD.build;
var PAGE = 'index.html';

self.addEventListener('install', function (event) {
  // The page that registers this has just downloaded every file, so they
  // come from the browser's HTTP cache, not the network.
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll([PAGE].concat(BUILD.files));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.indexOf('freefall-') === 0 && n !== CACHE; })
                            .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

function isPage(url) {
  var scope = new URL(self.registration.scope);
  return url.pathname === scope.pathname || url.pathname === scope.pathname + PAGE;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  if (request.mode === 'navigate' && isPage(url)) {
    // Whatever the address's parameters, it is the same page.
    event.respondWith(fetch(request).then(function (response) {
      if (!response.ok) return response;
      var copy = response.clone();
      var keep = caches.open(CACHE).then(function (cache) { return cache.put(PAGE, copy); });
      return keep.then(function () { return response; }, function () { return response; });
    }).catch(function () {
      return caches.match(PAGE, { cacheName: CACHE }).then(function (kept) { return kept || Response.error(); });
    }));
    return;
  }
  event.respondWith(caches.match(request, { cacheName: CACHE }).then(function (kept) {
    return kept || fetch(request);
  }));
});
