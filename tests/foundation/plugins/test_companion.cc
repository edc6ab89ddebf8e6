// A companion library of a test plug-in: the plug-in links to it and finds it in its own
// folder.

extern "C" __attribute__((visibility("default"))) int VxCompanionAnswer() {
    return 42;
}
