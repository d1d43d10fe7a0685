// Linked into test suites that make GL contexts: the leak checker's thread
// tracer can crash at exit against the software GL driver's threads and fail
// a test that passed. AddressSanitizer still catches every memory error; an
// ASAN_OPTIONS that names detect_leaks explicitly still wins.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
