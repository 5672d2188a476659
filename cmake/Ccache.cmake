# Every compile goes through `cmake -E env`, which hands the compiler SOURCE_DATE_EPOCH
# (Reproducible.cmake) and, when ccache is there, runs it. A launcher the user chose stays, with
# the environment set before it.
#
# Compiles that were made before, in another build folder, another worktree or an earlier CI
# stage, come from ccache when it is installed and the user chose no compiler launcher of their
# own (-DTAVORN_CCACHE=OFF turns it off). Nothing of this for emscripten, whose build is short
# and ships no binaries.
if(EMSCRIPTEN)
    return()
endif()
set(tavorn_compiler_environment SOURCE_DATE_EPOCH=${TAVORN_SOURCE_DATE_EPOCH})
find_program(TAVORN_CCACHE ccache)
set(tavorn_ccache)
if(TAVORN_CCACHE)
    # ccache compares the paths below its base folder relative to where the compiler runs, so
    # that build folders of the same shape (build/, build-dsp/, ...) share their hits. A base
    # folder the user set (say, the folder that holds several worktrees) wins over the repository.
    if(DEFINED ENV{CCACHE_BASEDIR})
        set(tavorn_ccache_base "$ENV{CCACHE_BASEDIR}")
    else()
        set(tavorn_ccache_base "${PROJECT_SOURCE_DIR}")
    endif()
    list(APPEND tavorn_compiler_environment CCACHE_BASEDIR=${tavorn_ccache_base})
    set(tavorn_ccache ${TAVORN_CCACHE})
endif()

foreach(lang C CXX)
    if(CMAKE_${lang}_COMPILER_LAUNCHER)
        set(tavorn_launcher ${CMAKE_${lang}_COMPILER_LAUNCHER})
    else()
        set(tavorn_launcher ${tavorn_ccache})
    endif()
    # Set for this configure only, never cached: the next configure starts from the user's again.
    set(CMAKE_${lang}_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env ${tavorn_compiler_environment} ${tavorn_launcher})
endforeach()
