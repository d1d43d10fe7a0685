// Runs before the program: the preference folder on IndexedDB, the program's
// arguments from the page, and the copy of the store after each flush.
Module.arguments = Module.arguments || [];
Module.arguments.push('--data-dir', '/data');
// A few of the command line's choices from the page's address
// (?scene=Name&seed=N&autoplay=1&runs=N&offline=1); anything else there is
// ignored, and each value must have its plain form, so an address can only
// pick among what the command line offers.
(function () {
  if (typeof location === 'undefined' || typeof ENVIRONMENT_IS_PTHREAD !== 'undefined' && ENVIRONMENT_IS_PTHREAD) return;
  var q = new URLSearchParams(location.search);
  var word = /^[A-Za-z][A-Za-z0-9_]{0,63}$/, count = /^[0-9]{1,9}$/;
  if (q.has('scene') && word.test(q.get('scene'))) Module.arguments.push('--scene', q.get('scene'));
  if (q.has('seed') && count.test(q.get('seed'))) Module.arguments.push('--seed', q.get('seed'));
  if (q.get('autoplay') === '1') Module.arguments.push('--autoplay');
  if (q.has('runs') && count.test(q.get('runs'))) Module.arguments.push('--runs', q.get('runs'));
  if (q.get('offline') === '1') Module.arguments.push('--offline');
})();
// A program that ends instead of starting its frame loop (main returned: an
// address it refuses, a scene that is not there) is told to the page, which
// says so to the player; what it wrote is on the console. main returns only
// then: the frame loop leaves it by unwinding, with no status set.
Module.postRun = Module.postRun || [];
Module.postRun.push(function () {
  if (EXITSTATUS && Module.ffExit) Module.ffExit(EXITSTATUS);
});
Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  // The stored preferences must be in memory before main opens the store.
  addRunDependency('ff-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('freefall: stored preferences could not be read: ' + err);
    removeRunDependency('ff-data');
  });
});
(function () {
  // One copy to IndexedDB at a time; a flush during a copy asks for one more
  // after it, so the last flush is always copied.
  var running = false, again = false;
  Module.ffSyncStore = function () {
    if (running) { again = true; return; }
    running = true;
    FS.syncfs(false, function (err) {
      running = false;
      if (err) console.warn('freefall: preferences not copied to IndexedDB: ' + err);
      Module.ffSyncCount = (Module.ffSyncCount || 0) + 1;
      if (again) { again = false; Module.ffSyncStore(); }
    });
  };
  Module.ffSyncPending = function () { return running || again; };
})();
// SDL's audio backend asks for this helper, which this emscripten does not
// have: browsers keep an audio context suspended until the player touches the
// page, so the first touch, click or key resumes it.
function autoResumeAudioContext(ctx, elements) {
  if (!elements) elements = [document, document.getElementById('canvas')];
  ['keydown', 'mousedown', 'touchstart', 'touchend'].forEach(function (event) {
    elements.forEach(function (element) {
      if (element) {
        element.addEventListener(event, function () {
          if (ctx.state === 'suspended') ctx.resume();
        }, true);
      }
    });
  });
}
// SDL's audio backend calls its callbacks through dynCall, which this
// emscripten only provides on request; its signatures there have no 64-bit
// arguments, so a table call serves.
function dynCall(sig, ptr, args) {
  return wasmTable.get(ptr).apply(null, args || []);
}
