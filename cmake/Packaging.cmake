# The Debian package, made by CPack from the install rules (Install.cmake) under /usr:
#
#   cmake --build build --target package      (or: cd build && cpack)
#
# gives build/<name>_<version>_<arch>.deb. Its dependencies come from dpkg-shlibdeps, plus the
# X11 libraries that the framework opens at run time for the editor, which no linker sees.

set(TAVORN_DEBIAN_PACKAGE_NAME vellurant-tavorn)
set(TAVORN_DEBIAN_MAINTAINER "${TAVORN_MAKER} <${TAVORN_MAKER_EMAIL}>")
set(tavorn_debian_doc_dir "${CMAKE_INSTALL_DATADIR}/doc/${TAVORN_DEBIAN_PACKAGE_NAME}")

# Debian wants the copyright file and a compressed changelog in the package's doc folder. They
# go in a component of their own that a plain `cmake --install` leaves out.
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in"
    "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
add_custom_command(
    OUTPUT "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    COMMAND gzip -9 --no-name --force --keep "${PROJECT_BINARY_DIR}/packaging/changelog"
    DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog"
    VERBATIM)
add_custom_target(tavorn_debian_changelog ALL DEPENDS "${PROJECT_BINARY_DIR}/packaging/changelog.gz")

install(FILES
        "${PROJECT_SOURCE_DIR}/packaging/debian/copyright"
        "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION "${tavorn_debian_doc_dir}"
    COMPONENT debian
    EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${TAVORN_DEBIAN_PACKAGE_NAME}")
set(CPACK_PACKAGE_VENDOR "${TAVORN_MAKER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Mass and Lift audio effect (VST3 and LV2 plug-ins)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")

# One package holding every component, the Debian documents included.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL vst3 lv2 render debian)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME "${TAVORN_DEBIAN_PACKAGE_NAME}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVORN_DEBIAN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
# CPack puts the summary first and indents the rest as Debian's control file wants.
set(CPACK_PACKAGE_DESCRIPTION [[
Vellurant TAVORN has two macro effects, each on one big dial. Mass is a
linked compressor that spares the low end, with a presence lift, saturation,
a tilt or focus voicing and a soft ceiling. Lift is a build-up: a high-pass
sweeps up over the signal while ambience grows, in one of six styles.

This package installs the VST3 plug-in in /usr/lib/vst3, the LV2 plug-in in
/usr/lib/lv2 and tavorn-render, which runs the same effect over audio files.]])

include(CPack)
