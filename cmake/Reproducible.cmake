# Two builds of one commit give the same bytes, wherever and whenever they run
# (tools/ci/reproducible-build.sh checks it):
#
# - The framework stamps __DATE__ and __TIME__ into every binary that links its core. GCC and
#   clang take both from SOURCE_DATE_EPOCH when it is set: the compilers get it through their
#   launcher (Ccache.cmake), and help2man dates the manual page by it. It is the caller's
#   SOURCE_DATE_EPOCH, else the commit's time, else, outside a git checkout, the date of the
#   latest Debian changelog entry, as Debian's own package builds do.
# - Paths of the source and build folders that reach a release binary (__FILE__) are written as
#   if both builds had run in the same place.
#
# Read at every configure: a build folder configured at an older commit keeps that commit's time
# until it is configured again, which compiles the dated sources anew.

set(tavorn_epoch "")
if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(tavorn_epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    find_program(TAVORN_GIT git)
    if(TAVORN_GIT)
        execute_process(COMMAND "${TAVORN_GIT}" -C "${PROJECT_SOURCE_DIR}" log -1 --format=%ct
            OUTPUT_VARIABLE tavorn_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
            RESULT_VARIABLE tavorn_git_result ERROR_QUIET)
        if(NOT tavorn_git_result EQUAL 0)
            set(tavorn_epoch "")
        endif()
    endif()
    if(NOT tavorn_epoch)
        set(tavorn_rfc2822_date "[A-Z][a-z][a-z], [0-9]+ [A-Z][a-z][a-z] [0-9]+ [0-9:]+ [-+][0-9]+")
        file(STRINGS "${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" tavorn_changelog_signature
            REGEX "^ -- .*  ${tavorn_rfc2822_date}$" LIMIT_COUNT 1)
        string(REGEX MATCH "${tavorn_rfc2822_date}$" tavorn_changelog_date "${tavorn_changelog_signature}")
        execute_process(COMMAND date --date "${tavorn_changelog_date}" +%s
            OUTPUT_VARIABLE tavorn_epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
endif()
if(NOT tavorn_epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No build time for the binaries: SOURCE_DATE_EPOCH, git and the Debian changelog gave '${tavorn_epoch}'")
endif()
# In the cache too, where a second build of the same tree finds it.
set(TAVORN_SOURCE_DATE_EPOCH "${tavorn_epoch}" CACHE INTERNAL "The binaries' build time, in seconds since 1970")
# Make sees no change in a compiler's environment: what is dated by it depends on this file,
# written only when the time changes.
set(TAVORN_SOURCE_DATE_EPOCH_FILE "${PROJECT_BINARY_DIR}/generated/source-date-epoch")
file(CONFIGURE OUTPUT "${TAVORN_SOURCE_DATE_EPOCH_FILE}" CONTENT "${tavorn_epoch}\n")

if(CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$" AND NOT EMSCRIPTEN)
    # Only where nothing is debugged: builds with debug information (the sanitizer presets'
    # among them) keep the real paths, which debuggers and sanitizer reports look files up by.
    # The compilers apply the last map that matches, so the build folder's comes second: it is
    # often inside the source folder.
    set(tavorn_maps_paths "$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<CONFIG:Release,MinSizeRel>>")
    add_compile_options(
        "$<${tavorn_maps_paths}:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>"
        "$<${tavorn_maps_paths}:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>")
endif()
