# JUCE with its VST3 hosting, for the test programs that load the built module the way a host
# does. Nothing that ships carries plug-in hosting, so these programs cannot take the framework
# from the product library: they get this copy instead, compiled once from just the modules
# hosting needs, and the JUCE-free DSP library for the product's own facts.
add_library(tavorn_test_hosting STATIC)
target_link_libraries(tavorn_test_hosting
    PRIVATE
        juce::juce_audio_processors
    PUBLIC
        ${TAVORN_CODEC_LIBRARIES}
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)
target_compile_definitions(tavorn_test_hosting PUBLIC
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    # The hosted-editor test runs the message loop for a while from inside a test.
    JUCE_MODAL_LOOPS_PERMITTED=1)
# The programs compile the framework's headers exactly as the library was compiled.
target_compile_definitions(tavorn_test_hosting INTERFACE
    $<TARGET_PROPERTY:tavorn_test_hosting,COMPILE_DEFINITIONS>)
target_include_directories(tavorn_test_hosting INTERFACE
    $<TARGET_PROPERTY:tavorn_test_hosting,INCLUDE_DIRECTORIES>)
set_target_properties(tavorn_test_hosting PROPERTIES
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# A test program that hosts the built plug-in.
function(tavorn_use_test_hosting target)
    tavorn_claim_juce_copy(${target} hosting)
    target_link_libraries(${target} PRIVATE tavorn_test_hosting tavorn_dsp GTest::gtest ${CMAKE_DL_LIBS})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
    # The VST3 interface headers JUCE carries, for reading the module's class factory directly.
    get_target_property(juce_processors_path juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
    target_include_directories(${target} PRIVATE
        ${juce_processors_path}/juce_audio_processors/format_types/VST3_SDK)
    target_compile_definitions(${target} PRIVATE TAVORN_VST3_BINARY="$<TARGET_FILE:tavorn_VST3>")
    add_dependencies(${target} tavorn_VST3)
endfunction()
