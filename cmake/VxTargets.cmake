# Helpers that turn one source folder into one library and one test folder into one
# test executable. Files are picked up by glob so a new file needs no list edit.

include(GoogleTest)

# Precompiled headers: the standard library and Qt headers nearly every file of this tree
# includes. A short list pays off more than a long one: a large header costs every file that
# compiles against it, whether it uses it or not. Test executables add GoogleTest.
set(VX_PCH_HEADERS
    <algorithm> <array> <cstdint> <functional> <map> <memory> <optional> <vector>
    <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
    <QPointer> <QString> <QStringList> <QTimer> <QVariant> <QWidget>)
option(VX_PCH "Compile with precompiled headers" OFF)
# Unity builds: eight source files of a target compile as one, so the Qt, standard library
# and GoogleTest headers are parsed once for eight files. A file's own names (an anonymous
# namespace, a static) share that unit with its neighbours: give them names no other file of
# the same target uses, or mark a file that cannot join with SKIP_UNITY_BUILD_INCLUSION.
option(VX_UNITY "Unity builds for targets that allow them" ON)
# Files to a unit. Eight keeps a change to one file quick to rebuild; a clean build (the test
# build of scripts/test.sh, CI) takes about a third less compile time with 32, which parses the
# headers and emits the shared templates once for four times as many files.
set(VX_UNITY_BATCH 8 CACHE STRING "Source files per unity build unit")

# vx_speed_up(<target> [TESTS] [NO_UNITY])
function(vx_speed_up target)
    cmake_parse_arguments(ARG "TESTS;NO_UNITY" "" "" ${ARGN})
    if(VX_PCH)
        set(headers ${VX_PCH_HEADERS})
        if(ARG_TESTS)
            list(APPEND headers <gtest/gtest.h>)
        endif()
        target_precompile_headers(${target} PRIVATE ${headers})
    endif()
    if(VX_UNITY AND NOT ARG_NO_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${VX_UNITY_BATCH})
    endif()
endfunction()


# AUTOMOC with Ninja reruns only for files it saw before, so a header added by a later glob
# would get no moc output in an existing build folder. A generated header that lists the
# globbed files changes whenever the list does and makes moc run again.
function(vx_sources_stamp target out_var)
    string(JOIN "\n// " listing ${ARGN})
    set(stamp ${CMAKE_BINARY_DIR}/autogen_stamps/${target}_sources.h)
    file(CONFIGURE OUTPUT ${stamp} CONTENT "// ${listing}\n")
    set(${out_var} ${stamp} PARENT_SCOPE)
endfunction()

# vx_add_library(<target> <folder under src> [DEPS <targets>...])
function(vx_add_library target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/src/${folder}/*.h
        ${PROJECT_SOURCE_DIR}/src/${folder}/*.qrc)
    vx_sources_stamp(${target} stamp ${sources})
    add_library(${target} STATIC ${sources} ${stamp})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    vx_speed_up(${target})
endfunction()

# vx_add_tests(<target> <folder under tests> [DEPS <targets>...])
# Every *_test.cpp of the folder (and its sub-folders) goes into one GoogleTest executable;
# other .cpp/.h files there are shared fixtures.
function(vx_add_tests target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp
        ${PROJECT_SOURCE_DIR}/tests/${folder}/*.h)
    if(NOT sources)
        return()
    endif()
    vx_sources_stamp(${target} stamp ${sources})
    add_executable(${target} ${sources} ${stamp})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} vx_testsupport GTest::gtest GTest::gmock)
    set_target_properties(${target} PROPERTIES AUTOMOC ON AUTORCC ON)
    vx_speed_up(${target} TESTS)
    if(VX_TEST_PER_CASE)
        # ENVIRONMENT takes one value here: a list would be cut apart into property names. The
        # test main picks the offscreen platform itself.
        gtest_discover_tests(${target}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "VX_TOOLS_DIR=${PROJECT_BINARY_DIR}/tools"
                       TIMEOUT 120)
    else()
        # One process per shard instead of one per case: starting a test program that loads
        # Qt and FFmpeg costs more than most cases take. GoogleTest deals the cases out to the
        # shards; about three test files to a shard keeps each shard short.
        list(FILTER sources INCLUDE REGEX "_test\\.cpp$")
        list(LENGTH sources files)
        math(EXPR shards "(${files} + 2) / 3")
        if(shards LESS 1)
            set(shards 1)
        endif()
        math(EXPR last "${shards} - 1")
        foreach(index RANGE ${last})
            add_test(NAME ${target}/${index} COMMAND ${target})
            set_tests_properties(${target}/${index} PROPERTIES
                ENVIRONMENT "VX_TOOLS_DIR=${PROJECT_BINARY_DIR}/tools;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index};GTEST_BRIEF=1"
                TIMEOUT 600)
        endforeach()
    endif()
endfunction()

# vx_add_benchmark(<target> <source files...> DEPS <targets...>)
function(vx_add_benchmark target)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${target} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/bench_main.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests
                                                 ${PROJECT_SOURCE_DIR}/bench)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} benchmark::benchmark)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    vx_speed_up(${target})
endfunction()

# Like vx_add_library, but builds nothing while the folder has no sources yet, and links
# only those of DEPS that exist.
function(vx_add_optional_library target folder)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE has_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
    if(NOT has_sources)
        return()
    endif()
    set(deps)
    foreach(dep ${ARG_DEPS})
        if(TARGET ${dep} OR dep MATCHES "::")
            list(APPEND deps ${dep})
        endif()
    endforeach()
    vx_add_library(${target} ${folder} DEPS ${deps})
endfunction()
