# The plug-in and the product library. JUCE's shared-code target `tavorn` compiles every JUCE
# module once, together with the processor and editor; the VST3 and Standalone wrappers
# are thin targets on top of it, and the renderer, tests and benchmarks link the same library
# through tavorn_use_product().
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsModule.cmake)
else()
    # Debian's JUCE leaves the codec and image libraries out: use the system's.
    pkg_check_modules(TAVORN_SYSTEM_CODECS REQUIRED IMPORTED_TARGET
        libpng libjpeg zlib flac vorbis vorbisenc vorbisfile ogg)
    set(TAVORN_CODEC_LIBRARIES PkgConfig::TAVORN_SYSTEM_CODECS)
    # LV2 is our own (source/lv2): the framework's LV2 client publishes parameters as patch
    # properties that hosts cannot read, so the framework builds VST3 and the Standalone only.
    set(TAVORN_FORMATS VST3 Standalone)
    set(TAVORN_AUDIO_FILE_CODECS ON)
endif()

juce_add_plugin(tavorn
    PRODUCT_NAME "${TAVORN_PRODUCT_NAME}"
    COMPANY_NAME "${TAVORN_MAKER}"
    VERSION ${TAVORN_VERSION}
    PLUGIN_MANUFACTURER_CODE ${TAVORN_MANUFACTURER_CODE}
    PLUGIN_CODE ${TAVORN_PLUGIN_CODE}
    FORMATS ${TAVORN_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Dynamics
    COPY_PLUGIN_AFTER_BUILD FALSE)

if(TARGET tavorn_Standalone)
    # Our own application around the framework's Standalone window: it says when no audio
    # device opens or the one it plays through stops, where the framework's would go silent.
    target_compile_definitions(tavorn_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    target_sources(tavorn_Standalone PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/../source/standalone/StandaloneApplication.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../source/standalone/AudioDeviceBar.cpp
        ${CMAKE_CURRENT_LIST_DIR}/../source/standalone/QuietJackLibrary.cpp)
endif()

# The framework's core holds its build date and time (__DATE__, __TIME__), which the compiler
# takes from SOURCE_DATE_EPOCH (Reproducible.cmake): compiled again when that changes.
set_property(SOURCE "${JUCE_MODULES_DIR}/juce_core/juce_core.cpp"
    APPEND PROPERTY OBJECT_DEPENDS "${TAVORN_SOURCE_DATE_EPOCH_FILE}")

add_subdirectory(resources)
add_subdirectory(source/plugin)
add_subdirectory(source/editor)

target_compile_definitions(tavorn
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=$<BOOL:${TAVORN_AUDIO_FILE_CODECS}>
        JUCE_USE_OGGVORBIS=$<BOOL:${TAVORN_AUDIO_FILE_CODECS}>
        # What ships hosts no plug-ins: the hosting tests build their own copy of the framework
        # with it (tests/support/TestHosting.cmake).
        JUCE_PLUGINHOST_VST3=0
        JUCE_PLUGINHOST_LV2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The Standalone plays through a JACK server as a JACK client of its own (the library is
        # loaded when there, so nothing more is needed to run): through ALSA's JACK plug-in it
        # would only hear of the server going from a device that stops asking for audio.
        $<$<PLATFORM_ID:Linux>:JUCE_JACK=1>)

target_link_libraries(tavorn
    PRIVATE
        tavorn_resources
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_gui_basics
    PUBLIC
        tavorn_dsp
        ${TAVORN_CODEC_LIBRARIES}
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# A host binds a loaded module's exported functions before its own of the same name, and the
# other way round: a module that exported the framework's, the product's or its bundled
# libraries' symbols could end up calling the host's copies. Only the entry points leave it.
if(TARGET tavorn_VST3)
    if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
        set(tavorn_vst3_exports ${CMAKE_CURRENT_LIST_DIR}/Vst3Module.exports)
        target_link_options(tavorn_VST3 PRIVATE "LINKER:--version-script=${tavorn_vst3_exports}")
        set_property(TARGET tavorn_VST3 APPEND PROPERTY LINK_DEPENDS ${tavorn_vst3_exports})
    elseif(WIN32)
        # The definition file names the export table outright; nothing is exported by default.
        set(tavorn_vst3_exports ${CMAKE_CURRENT_LIST_DIR}/Vst3Module.def)
        target_link_options(tavorn_VST3 PRIVATE "LINKER:--exclude-all-symbols" "${tavorn_vst3_exports}")
        set_property(TARGET tavorn_VST3 APPEND PROPERTY LINK_DEPENDS ${tavorn_vst3_exports})
    endif()
endif()

# A program holds one copy of the framework: the product library's, or the test-only hosting
# copy of tests/support/TestHosting.cmake, which is compiled with other settings. Two copies in
# one program would give one class two layouts.
function(tavorn_claim_juce_copy target copy)
    get_target_property(claimed ${target} TAVORN_JUCE_COPY)
    if(claimed AND NOT claimed STREQUAL copy)
        message(FATAL_ERROR "${target} would link both the ${claimed} and the ${copy} copy of JUCE")
    endif()
    set_target_properties(${target} PROPERTIES TAVORN_JUCE_COPY ${copy})
endfunction()

# Link another executable against the product library with exactly the library's JUCE
# configuration, so JUCE's classes have one layout everywhere (and JUCE is compiled once).
function(tavorn_use_product target)
    tavorn_claim_juce_copy(${target} product)
    target_link_libraries(${target} PRIVATE tavorn tavorn_resources)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:tavorn,INCLUDE_DIRECTORIES>
        $<TARGET_PROPERTY:tavorn_resources,INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:tavorn,COMPILE_DEFINITIONS>)
endfunction()
