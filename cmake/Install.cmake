# What `cmake --install` puts under the prefix: the two plug-in bundles and the renderer, nothing
# else (no tests, benchmarks, static libraries or framework headers).
#
#   <prefix>/lib/vst3/<product>.vst3/   component "vst3"
#   <prefix>/lib/lv2/<product>.lv2/     component "lv2"
#   <prefix>/bin/tavorn-render          component "render", with its manual page in
#   <prefix>/share/man/man1/ and its bash completion in <prefix>/share/bash-completion/completions/
#
# The default prefix, /usr/local, is one that Linux hosts scan. The Debian package
# (Packaging.cmake) and the per-user install (tools/install-for-user.sh) reuse these rules.

include(GNUInstallDirs)

# Hosts look in <prefix>/lib/vst3 and <prefix>/lib/lv2 only, never in the multiarch library
# folder that CMAKE_INSTALL_LIBDIR names under /usr on Debian.
set(TAVORN_VST3_INSTALL_DIR "lib/vst3" CACHE STRING "Folder under the prefix for the VST3 bundle")
set(TAVORN_LV2_INSTALL_DIR "lib/lv2" CACHE STRING "Folder under the prefix for the LV2 bundle")

set(tavorn_vst3_bundle "${TAVORN_VST3_INSTALL_DIR}/${TAVORN_PRODUCT_NAME}.vst3")
set(tavorn_lv2_bundle "${TAVORN_LV2_INSTALL_DIR}/${TAVORN_PRODUCT_NAME}.lv2")

# Each bundle is its folder in the build tree, but the module goes through install(TARGETS) so
# that `--strip` (and the package, which strips) treats it like any other binary.
install(TARGETS tavorn_VST3
    LIBRARY DESTINATION "${tavorn_vst3_bundle}/Contents/${JUCE_TARGET_ARCHITECTURE}-linux"
    COMPONENT vst3)
install(DIRECTORY "$<TARGET_FILE_DIR:tavorn_VST3>/../../"
    DESTINATION "${tavorn_vst3_bundle}"
    COMPONENT vst3
    PATTERN "*.so" EXCLUDE)

install(TARGETS tavorn_lv2 tavorn_lv2_ui
    LIBRARY DESTINATION "${tavorn_lv2_bundle}"
    COMPONENT lv2)
install(DIRECTORY "${TAVORN_LV2_BUNDLE_DIR}/"
    DESTINATION "${tavorn_lv2_bundle}"
    COMPONENT lv2
    FILES_MATCHING PATTERN "*.ttl")

install(TARGETS tavorn-render
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}"
    COMPONENT render)

# The manual page is the renderer's own --help and --version, laid out by help2man (SYNOPSIS
# from its Usage lines, OPTIONS, NOTES, EXIT STATUS), with the examples of tavorn-render.h2m. Its date is the build's (Reproducible.cmake), not today's.
find_program(TAVORN_HELP2MAN help2man REQUIRED)
set(tavorn_render_manual "${PROJECT_BINARY_DIR}/man/tavorn-render.1")
add_custom_command(
    OUTPUT "${tavorn_render_manual}.gz"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/man"
    COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${TAVORN_SOURCE_DATE_EPOCH}
        "${TAVORN_HELP2MAN}" --no-info --no-discard-stderr
        "--name=run audio files through ${TAVORN_PRODUCT_NAME}"
        "--include=${PROJECT_SOURCE_DIR}/renderer/tavorn-render.h2m"
        "--output=${tavorn_render_manual}"
        "$<TARGET_FILE:tavorn-render>"
    # help2man makes a section of its own of "Options:" only; the help's other headings become
    # the manual's sections here, so the words stay in one place, the program's --help.
    COMMAND sed -i -e "s/^Notes:$/.SH NOTES/" -e "s/^\\.SS \"Exit status:\"$/.SH \"EXIT STATUS\"/" "${tavorn_render_manual}"
    COMMAND gzip -9 --no-name --force "${tavorn_render_manual}"
    DEPENDS tavorn-render "${PROJECT_SOURCE_DIR}/renderer/tavorn-render.h2m" "${TAVORN_SOURCE_DATE_EPOCH_FILE}"
    VERBATIM)
add_custom_target(tavorn_render_manual ALL DEPENDS "${tavorn_render_manual}.gz")
install(FILES "${tavorn_render_manual}.gz"
    DESTINATION "${CMAKE_INSTALL_MANDIR}/man1"
    COMPONENT render)

# bash-completion loads a command's completion on first use from share/bash-completion/completions,
# by the command's name: under /usr for the package, ~/.local/share for the per-user install.
install(FILES "${PROJECT_SOURCE_DIR}/renderer/tavorn-render.bash-completion"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions"
    RENAME tavorn-render
    COMPONENT render)

# Every binary that ships, the Standalone with them, for the checks that read them all
# (tests/exports, tools/ci/reproducible-build.sh, which finds them in shipped-binaries.txt, one
# path a line).
set(TAVORN_SHIPPED_BINARIES tavorn_VST3 tavorn_Standalone tavorn-render tavorn_lv2 tavorn_lv2_ui)
list(TRANSFORM TAVORN_SHIPPED_BINARIES REPLACE "(.+)" "$<TARGET_FILE:\\1>" OUTPUT_VARIABLE TAVORN_SHIPPED_FILES)
string(JOIN "\n" tavorn_shipped_file_lines ${TAVORN_SHIPPED_FILES})
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/shipped-binaries.txt" CONTENT "${tavorn_shipped_file_lines}\n")
