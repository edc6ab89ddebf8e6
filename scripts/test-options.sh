# The CMake options of the test build, shared by scripts/test.sh and scripts/measure-build.sh
# (sourced): AddressSanitizer and UndefinedBehaviorSanitizer on, precompiled headers (the
# checked build spends a third of its compile time in the Qt and standard headers), and no
# benchmarks (their timings mean nothing in a checked build).
# shellcheck shell=bash
test_cmake_options=(-DVX_SANITIZE=ON -DVX_PCH=ON -DVX_BUILD_BENCH=OFF)
