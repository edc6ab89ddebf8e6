# The CMake options of the test build, shared by scripts/test.sh and scripts/measure-build.sh
# (sourced): AddressSanitizer and UndefinedBehaviorSanitizer on, precompiled headers (the
# checked build spends a third of its compile time in the Qt and standard headers), 32 source
# files to a unity unit (a clean build takes about a third less compile time than with the
# default 8, which keeps single-file rebuilds quick while developing), and no benchmarks (their
# timings mean nothing in a checked build).
# shellcheck shell=bash
test_cmake_options=(-DVX_SANITIZE=ON -DVX_PCH=ON -DVX_UNITY_BATCH=32 -DVX_BUILD_BENCH=OFF)
