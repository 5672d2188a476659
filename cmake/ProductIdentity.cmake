# Reads identity.env, the product's one identity source, into CMake variables of the same names,
# and writes them into ProductIdentity.h for the C++ code (build folder, `generated/`).
# Included before project(), so the project's version is the identity's.
set(tavorn_identity_file "${CMAKE_CURRENT_LIST_DIR}/../identity.env")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${tavorn_identity_file}")

file(STRINGS "${tavorn_identity_file}" tavorn_identity_lines REGEX "^TAVORN_[A-Z0-9_]+=\"[^\"]*\"$")
foreach(line IN LISTS tavorn_identity_lines)
    string(REGEX MATCH "^(TAVORN_[A-Z0-9_]+)=\"([^\"]*)\"$" matched "${line}")
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
endforeach()

foreach(name PRODUCT_NAME MAKER MAKER_EMAIL VERSION MANUFACTURER_CODE PLUGIN_CODE LV2_URI TAIL_SECONDS)
    if(NOT DEFINED TAVORN_${name} OR TAVORN_${name} STREQUAL "")
        message(FATAL_ERROR "identity.env gives no TAVORN_${name}")
    endif()
endforeach()

if(NOT TAVORN_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "identity.env's TAVORN_VERSION is not MAJOR.MINOR.PATCH: ${TAVORN_VERSION}")
endif()
set(TAVORN_VERSION_MINOR ${CMAKE_MATCH_2})
set(TAVORN_VERSION_PATCH ${CMAKE_MATCH_3})

# The header, for every build that compiles the product's C++ (it sits on tavorn_dsp's include
# path). Written only when its text changes, so a reconfigure rebuilds nothing.
function(tavorn_write_identity_header folder)
    configure_file("${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ProductIdentity.h.in" "${folder}/ProductIdentity.h" @ONLY)
endfunction()
