# Compiles that were made before, in another build folder, another worktree or an earlier CI
# stage, come from ccache when it is installed and the user chose no compiler launcher of their
# own (-DTAVORN_CCACHE=OFF turns it off). Not for emscripten, whose build is short.
find_program(TAVORN_CCACHE ccache)
if(NOT TAVORN_CCACHE OR EMSCRIPTEN)
    return()
endif()

# ccache compares the paths below its base folder relative to where the compiler runs, so that
# build folders of the same shape (build/, build-dsp/, ...) share their hits. A base folder the
# user set (say, the folder that holds several worktrees) wins over the repository.
if(DEFINED ENV{CCACHE_BASEDIR})
    set(tavorn_ccache_base "$ENV{CCACHE_BASEDIR}")
else()
    set(tavorn_ccache_base "${PROJECT_SOURCE_DIR}")
endif()
foreach(lang C CXX)
    if(NOT CMAKE_${lang}_COMPILER_LAUNCHER)
        set(CMAKE_${lang}_COMPILER_LAUNCHER
            ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${tavorn_ccache_base} ${TAVORN_CCACHE})
    endif()
endforeach()
