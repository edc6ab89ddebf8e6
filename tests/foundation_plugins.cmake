# Small plug-in libraries that the plug-in host tests load. They are built from one source
# with different modes and written to one folder; the tests copy them into a temporary
# plug-in folder.
set(VX_TEST_PLUGIN_DIR ${CMAKE_CURRENT_BINARY_DIR}/test_plugins)

function(vx_test_plugin name mode key)
    add_library(${name} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/foundation/plugins/test_plugin.cc)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${name} PRIVATE VX_TEST_PLUGIN_NAME=${name}
                                               VX_TEST_PLUGIN_MODE=${mode} VX_TEST_PLUGIN_KEY=${key})
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".vxpl"
                          LIBRARY_OUTPUT_DIRECTORY ${VX_TEST_PLUGIN_DIR}
                          CXX_VISIBILITY_PRESET hidden)
    add_dependencies(vx_foundation_tests ${name})
endfunction()

if(TARGET vx_foundation_tests)
    vx_test_plugin(vx_plugin_alpha 0 101)
    vx_test_plugin(vx_plugin_beta 0 102)
    vx_test_plugin(vx_plugin_throwing 1 0)
    vx_test_plugin(vx_plugin_empty 2 0)
    vx_test_plugin(vx_plugin_noentry 3 0)
    # A plug-in with a companion library: it finds the companion in its own folder through
    # the run path "$ORIGIN" only (no build-tree path), as installed plug-ins do.
    add_library(vx_plugin_companion SHARED
                ${CMAKE_CURRENT_SOURCE_DIR}/foundation/plugins/test_companion.cc)
    set_target_properties(vx_plugin_companion PROPERTIES
                          LIBRARY_OUTPUT_DIRECTORY ${VX_TEST_PLUGIN_DIR}
                          CXX_VISIBILITY_PRESET hidden)
    vx_test_plugin(vx_plugin_gamma 4 103)
    target_link_libraries(vx_plugin_gamma PRIVATE vx_plugin_companion)
    set_target_properties(vx_plugin_gamma PROPERTIES BUILD_WITH_INSTALL_RPATH ON
                          INSTALL_RPATH "$ORIGIN")
    # A plug-in as camera makers ship them: its library beside it and no run path at all, so
    # only the host's own search of the plug-in's folder finds it.
    add_library(vx_plugin_companion_bare SHARED
                ${CMAKE_CURRENT_SOURCE_DIR}/foundation/plugins/test_companion.cc)
    set_target_properties(vx_plugin_companion_bare PROPERTIES
                          LIBRARY_OUTPUT_DIRECTORY ${VX_TEST_PLUGIN_DIR}
                          CXX_VISIBILITY_PRESET hidden)
    vx_test_plugin(vx_plugin_delta 4 104)
    target_link_libraries(vx_plugin_delta PRIVATE vx_plugin_companion_bare)
    set_target_properties(vx_plugin_delta PROPERTIES SKIP_BUILD_RPATH ON
                          BUILD_WITH_INSTALL_RPATH OFF INSTALL_RPATH "")
    # The same with a library that has no name of its own (no SONAME), as some camera makers
    # ship theirs: the plug-in needs it by its file name.
    add_library(vx_plugin_companion_noname SHARED
                ${CMAKE_CURRENT_SOURCE_DIR}/foundation/plugins/test_companion.cc)
    set_target_properties(vx_plugin_companion_noname PROPERTIES
                          LIBRARY_OUTPUT_DIRECTORY ${VX_TEST_PLUGIN_DIR}
                          CXX_VISIBILITY_PRESET hidden NO_SONAME ON)
    vx_test_plugin(vx_plugin_epsilon 4 105)
    add_dependencies(vx_plugin_epsilon vx_plugin_companion_noname)
    target_link_options(vx_plugin_epsilon PRIVATE -L${VX_TEST_PLUGIN_DIR})
    target_link_libraries(vx_plugin_epsilon PRIVATE -lvx_plugin_companion_noname)
    set_target_properties(vx_plugin_epsilon PROPERTIES SKIP_BUILD_RPATH ON
                          BUILD_WITH_INSTALL_RPATH OFF INSTALL_RPATH "")
    target_compile_definitions(vx_foundation_tests PRIVATE
                               VX_TEST_PLUGIN_DIR="${VX_TEST_PLUGIN_DIR}")
    # The plug-in loader beside the console, and the alarm-host plug-in the console ships,
    # whose cut-short copies the host must refuse.
    if(TARGET videowall-plugin-loader)
        add_dependencies(vx_foundation_tests videowall-plugin-loader)
        target_compile_definitions(vx_foundation_tests PRIVATE
                                   VX_PLUGIN_LOADER="$<TARGET_FILE:videowall-plugin-loader>")
    endif()
    if(TARGET vx_sim_plugin)
        add_dependencies(vx_foundation_tests vx_sim_plugin)
        target_compile_definitions(vx_foundation_tests PRIVATE
                                   VX_SIM_PLUGIN_FILE="${VX_SIM_PLUGIN_FILE}")
    endif()
endif()
