# The CMake options of the test build, shared by scripts/test.sh and scripts/measure-build.sh
# (sourced): AddressSanitizer and UndefinedBehaviorSanitizer on, 32 source files to a unity unit
# (a clean build takes about a third less compile time than with the default 8, which keeps
# single-file rebuilds quick while developing), and no benchmarks (their timings mean nothing
# in a checked build). No precompiled headers: with units of 32 files the headers are parsed
# once per unit anyway, and making a header image for each of the 31 targets cost more than
# it saved (a clean build took about 7% more CPU time with them).
# shellcheck shell=bash
test_cmake_options=(-DVX_SANITIZE=ON -DVX_PCH=OFF -DVX_UNITY_BATCH=32 -DVX_BUILD_BENCH=OFF)
