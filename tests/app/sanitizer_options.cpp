// Sanitizer runtime defaults of this test binary. With the database engine's modules loaded and
// unloaded over many tests, the runtime's record of the main thread's dynamic TLS goes stale and the
// leak check at exit crashes scanning it (its own fault, not a finding). Without the dynamic-TLS
// tracking the check runs and reports nothing here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif
