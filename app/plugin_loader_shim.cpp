// The plug-in host's loader: a small library whose run path is its own folder ("$ORIGIN").
// The console loads it through a link in a private folder and names there, by link, the
// libraries a plug-in needs from its own folder; the system then finds them by the names the
// plug-in was linked with, also when they carry no name of their own (SONAME).
//
// The system searches the run path of the library that calls dlopen(), which it tells by the
// call's return address: the call must return here (no tail call that jumps to dlopen() and
// returns to the console directly), and it must be the C library's own dlopen(), not one a
// library loaded before it puts in its place (a memory checker, a preloaded library), which
// would make that library the caller.

#include <cstring>
#include <dlfcn.h>

namespace {

using DlopenFn = void* (*)(const char*, int);

DlopenFn systemDlopen() {
    static const DlopenFn fn = [] {
        DlopenFn found = &::dlopen;
        if (void* libc = ::dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD)) {
            if (void* symbol = ::dlsym(libc, "dlopen"))
                std::memcpy(&found, &symbol, sizeof found);
        }
        return found;
    }();
    return fn;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* VxPluginLoaderOpen(const char* name,
                                                                          int flags) {
    void* handle = systemDlopen()(name, flags);
    asm volatile("" : : "r"(handle) : "memory");  // returns here first
    return handle;
}
