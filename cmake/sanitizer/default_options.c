/* Default sanitizer options of every program of a clang sanitizer build (the environment still overrides).
 *
 * clang 14's leak checker walks the dynamic TLS blocks of modules loaded by dlopen through glibc's
 * internals, which changed under it: with a module that has thread-local data loaded, the check at exit
 * crashes ("Tracer caught signal 11") instead of reporting. The blocks are not followed then; static TLS
 * and every thread's stack still are. */
__attribute__((weak, visibility("default"), used)) const char* __asan_default_options(void) {
  return "intercept_tls_get_addr=0";
}

__attribute__((weak, visibility("default"), used)) const char* __ubsan_default_options(void) {
  return "print_stacktrace=1";
}
