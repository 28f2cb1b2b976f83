# Every JUCE module is compiled exactly once, into varenne_juce_modules, which the plug-in,
# the tests, the benchmarks and the command-line tool all link. The module targets are
# linked PRIVATE so their sources do not travel to consumers; their include paths and
# configuration flags are re-exported instead.
add_library(varenne_juce_modules STATIC)

target_link_libraries(varenne_juce_modules
    PRIVATE
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_core
        juce::juce_data_structures
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
    PUBLIC
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# JUCE normally compiles its own copies of the image and audio codec libraries; a JUCE packaged to
# use the system's instead (Debian's) says so in juce_core.h. Ask the headers in use.
function(varenne_check_juce_uses_system_codecs)
    include(CheckCXXSourceCompiles)
    get_target_property(CMAKE_REQUIRED_INCLUDES juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
    set(CMAKE_REQUIRED_DEFINITIONS -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1)
    set(CMAKE_REQUIRED_QUIET ON)
    set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
    check_cxx_source_compiles([[
        #include <juce_core/juce_core.h>
        #if ! (defined (JUCE_INCLUDE_PNGLIB_CODE) && JUCE_INCLUDE_PNGLIB_CODE == 0)
         #error "JUCE compiles its own codec libraries"
        #endif
        int main() { return 0; }]] VARENNE_JUCE_USES_SYSTEM_CODECS)
endfunction()
varenne_check_juce_uses_system_codecs()

if(VARENNE_JUCE_USES_SYSTEM_CODECS)
    # They must then follow this static library on every link line.
    find_package(PNG REQUIRED)
    find_package(JPEG REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(VARENNE_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbisfile vorbisenc vorbis ogg)
    target_link_libraries(varenne_juce_modules PUBLIC PNG::PNG JPEG::JPEG PkgConfig::VARENNE_AUDIO_CODECS)
endif()

target_compile_definitions(varenne_juce_modules
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_CURL=0
        JUCE_WEB_BROWSER=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        # VST3 hosting is compiled in for the in-process host tests; the plug-in's own
        # wrapper then includes the SDK headers only, as JUCE arranges.
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LADSPA=0
        JUCE_PLUGINHOST_LV2=0
        # The tests and the command-line tool wait for posted results by running the message
        # loop for one message at a time (MessageManager::runDispatchLoopUntil), which JUCE only
        # compiles in with this flag. The plug-in itself uses asynchronous dialogs and menus only.
        JUCE_MODAL_LOOPS_PERMITTED=1
    INTERFACE
        $<TARGET_PROPERTY:varenne_juce_modules,COMPILE_DEFINITIONS>
        # The plug-in's own targets get this flag from JUCE's plug-in definitions.
        $<$<NOT:$<IN_LIST:$<TARGET_PROPERTY:NAME>,VarenneProbe;VarenneProbe_VST3>>:JUCE_STANDALONE_APPLICATION=0>)

# The command-line tool plays and records through JACK and ALSA. Their back-ends are switched on
# only where the audio device module is compiled, so no other translation unit's flags change;
# JUCE's JACK client takes the tool's name.
get_target_property(varenne_juce_module_sources juce_audio_devices INTERFACE_SOURCES)
list(FILTER varenne_juce_module_sources INCLUDE REGEX "/juce_audio_devices\\.cpp$")
if(varenne_juce_module_sources)
    set_property(SOURCE ${varenne_juce_module_sources} APPEND PROPERTY COMPILE_DEFINITIONS
        JUCE_JACK=1 JUCE_ALSA=1 JUCE_JACK_CLIENT_NAME="varenne-probe")
else()
    # A JUCE that lists the module's sources otherwise: every JUCE translation unit gets them.
    target_compile_options(varenne_juce_modules PRIVATE -DJUCE_JACK=1 -DJUCE_ALSA=1)
endif()

# Kept out of COMPILE_DEFINITIONS so that the line above does not export it twice.
target_compile_options(varenne_juce_modules PRIVATE -DJUCE_STANDALONE_APPLICATION=0)

target_include_directories(varenne_juce_modules
    INTERFACE $<TARGET_PROPERTY:varenne_juce_modules,INCLUDE_DIRECTORIES>)

set_target_properties(varenne_juce_modules PROPERTIES
    POSITION_INDEPENDENT_CODE TRUE
    VISIBILITY_INLINES_HIDDEN TRUE
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
