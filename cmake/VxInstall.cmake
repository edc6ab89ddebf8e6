# Install rules (GNU install directories) and the Debian package (CPack).
#   cmake --install <build> --component console   the console, its matrix-script host, the
#                                                  files its first start copies, the menu
#                                                  entry, icon, AppStream data and the plug-in
#                                                  interface header
#   cmake --install <build> --component tools      the device emulators and test peers
# scripts/package.sh builds the packages.
include(GNUInstallDirs)
set(VX_PROGRAM videowall-console)
set(VX_PACKAGE_VERSION ${PROJECT_VERSION})
set(VX_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/${VX_PROGRAM})
set(VX_TOOLS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/${VX_PROGRAM})

# The files a new operator's data folder starts with: the edition and the language files,
# written by prepare-run-data from the registered texts and lang/.
if(TARGET prepare-run-data)
    file(GLOB vx_lang_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lang/*/*.txt)
    set(vx_first_start ${PROJECT_BINARY_DIR}/first-start)
    add_custom_command(
        OUTPUT ${vx_first_start}/Config/Version.edt
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${vx_first_start}
        COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen HOME=${PROJECT_BINARY_DIR}/first-start-home
                $<TARGET_FILE:prepare-run-data> --first-start --data-root ${vx_first_start}
        DEPENDS prepare-run-data ${vx_lang_files}
        COMMENT "Writing the first-start files of an installed console"
        VERBATIM)
    add_custom_target(first-start-files ALL DEPENDS ${vx_first_start}/Config/Version.edt)
    install(DIRECTORY ${vx_first_start}/ DESTINATION ${VX_SHARE_DIR}/first-start
            COMPONENT console)
endif()

if(TARGET videowall-console)
    install(TARGETS videowall-console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT console)
endif()
if(TARGET videowall-plugin-loader)
    # A library, not a program: the console loads it from its own folder of helpers beside
    # its program folder.
    install(TARGETS videowall-plugin-loader LIBRARY DESTINATION libexec/videowall-console
            COMPONENT console)
endif()
if(TARGET videowall-matrix-script)
    # The console runs it from its own folder.
    install(TARGETS videowall-matrix-script RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
            COMPONENT console)
endif()
# The manual pages of the programs in the binary folder, compressed as Debian keeps them.
set(vx_man_gen ${PROJECT_BINARY_DIR}/man)
foreach(page videowall-console videowall-matrix-script)
    add_custom_command(
        OUTPUT ${vx_man_gen}/${page}.1.gz
        COMMAND ${CMAKE_COMMAND} -E make_directory ${vx_man_gen}
        COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/app/share/${page}.1 > ${vx_man_gen}/${page}.1.gz
        DEPENDS ${PROJECT_SOURCE_DIR}/app/share/${page}.1
        VERBATIM)
    list(APPEND vx_man_pages ${vx_man_gen}/${page}.1.gz)
endforeach()
add_custom_target(man-pages ALL DEPENDS ${vx_man_pages})
install(FILES ${vx_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT console)
install(FILES ${PROJECT_SOURCE_DIR}/app/share/com.tessivar.VideoWallConsole.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT console)
install(FILES ${PROJECT_SOURCE_DIR}/app/share/com.tessivar.VideoWallConsole.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT console)
install(FILES ${PROJECT_SOURCE_DIR}/app/share/videowall-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT console)
# Plug-ins (camera, recorder and alarm-host support) are built outside against this header.
install(FILES ${PROJECT_SOURCE_DIR}/src/foundation/plugins/plugin_interfaces.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${VX_PROGRAM} COMPONENT console)

# The emulators and test peers, for rehearsing an installation.
foreach(program controller-emulator matrix-emulator codec-emulator panel-emulator relay-emulator
        platform-emulator capture-client preview-mosaic media-server-emulator extender-emulator
        geocoder-fake prepare-run-data soap-client)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${VX_TOOLS_DIR} COMPONENT tools)
    endif()
endforeach()

# Each package's copyright and change log, as Debian keeps them.
set(vx_doc_gen ${PROJECT_BINARY_DIR}/package-doc)
string(TIMESTAMP vx_changelog_date "%a, %d %b %Y 00:00:00 +0000" UTC)
set(VX_PACKAGE_MAINTAINER "Video-wall console team <console@tessivar.example>")
foreach(component console tools)
    if(component STREQUAL "console")
        set(pkg ${VX_PROGRAM})
    else()
        set(pkg ${VX_PROGRAM}-${component})
    endif()
    # Written only when its text changes, so the packed copy is not made again needlessly.
    file(CONFIGURE OUTPUT ${vx_doc_gen}/${pkg}/changelog CONTENT
         "${pkg} (${VX_PACKAGE_VERSION}) unstable; urgency=medium\n\n  * Installed as a Debian package with a menu entry; the data root is\n    the operator's data folder.\n\n -- ${VX_PACKAGE_MAINTAINER}  ${vx_changelog_date}\n")
    add_custom_command(
        OUTPUT ${vx_doc_gen}/${pkg}/changelog.gz
        COMMAND gzip -9nkf ${vx_doc_gen}/${pkg}/changelog
        DEPENDS ${vx_doc_gen}/${pkg}/changelog
        VERBATIM)
    add_custom_target(package-doc-${component} ALL DEPENDS ${vx_doc_gen}/${pkg}/changelog.gz)
    install(FILES ${vx_doc_gen}/${pkg}/changelog.gz ${PROJECT_SOURCE_DIR}/app/share/copyright
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${pkg} COMPONENT ${component})
endforeach()

# The Debian packages: scripts/package.sh runs cpack in a build made for it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VX_PROGRAM})
set(CPACK_PACKAGE_VERSION ${VX_PACKAGE_VERSION})
set(CPACK_PACKAGE_VENDOR "Tessivar")
set(CPACK_PACKAGE_CONTACT ${VX_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL console tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME ${VX_PROGRAM})
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME ${VX_PROGRAM}-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION misc)
# The packages the console needs beyond the libraries its programs link: the "run" lines of
# scripts/packages.list, the list scripts/deps.sh installs from.
file(STRINGS ${PROJECT_SOURCE_DIR}/scripts/packages.list vx_package_lines REGEX "^[^#].*[ \t]run")
set(vx_run_packages)
foreach(line ${vx_package_lines})
    string(REGEX REPLACE "^([^ \t]+).*" "\\1" name "${line}")
    list(APPEND vx_run_packages ${name})
endforeach()
list(JOIN vx_run_packages ", " CPACK_DEBIAN_CONSOLE_PACKAGE_DEPENDS)
string(CONCAT CPACK_COMPONENT_CONSOLE_DESCRIPTION
    "video-wall console\n"
    "The console of a video-wall installation: the operator lays out windows on\n"
    "display walls, routes video sources into them, stores and recalls scenes and\n"
    "plans, and drives the wall controller, matrix switchers, display panels,\n"
    "network codecs, alarms, maps and keyboard-mouse extender boxes around it.")
string(CONCAT CPACK_COMPONENT_TOOLS_DESCRIPTION
    "device emulators for rehearsing a video-wall installation\n"
    "Emulated wall controller, matrix switchers, display panels, codecs, media\n"
    "server, video platforms, power relay and extender boxes, each a real peer on\n"
    "loopback with fault switches and a log of every frame, for trying the\n"
    "video-wall console without the devices.")
include(CPack)
