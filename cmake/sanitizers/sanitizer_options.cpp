// The options every program of the sanitizer build starts with, wherever it is started
// (ctest, a test that starts a tool, by hand); options in ASAN_OPTIONS, UBSAN_OPTIONS and
// LSAN_OPTIONS come after these and win. Every finding stops the program with a stack.

#ifndef VX_SANITIZER_DIR
#error "VX_SANITIZER_DIR names the folder of the suppression files"
#endif

extern "C" {

// A freed block waits in a quarantine of 64 MB (not the default 256 MB) before its memory is
// given out again: a use after free is still found while the block waits, and each test
// program no longer writes a quarter of a gigabyte of fresh pages before it reuses any, which
// took about a tenth of the tests' time.
const char* __asan_default_options() {
    return "detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:"
           "quarantine_size_mb=64";
}

const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" VX_SANITIZER_DIR "/ubsan.supp";
}

const char* __lsan_default_options() {
    return "print_suppressions=0:suppressions=" VX_SANITIZER_DIR "/lsan.supp";
}

}  // extern "C"
