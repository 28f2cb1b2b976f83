# The VST3 module "Varenne Probe.vst3". Its shared-code target holds only the entry point;
# everything else comes from varenne_core.
juce_add_plugin(VarenneProbe
    PRODUCT_NAME "Varenne Probe"
    PLUGIN_NAME "Varenne Probe"
    DESCRIPTION "Varenne Probe"
    COMPANY_NAME "Quenmark"
    COMPANY_WEBSITE ""
    COMPANY_EMAIL ""
    VERSION "${PROJECT_VERSION}"
    PLUGIN_MANUFACTURER_CODE QMRK
    PLUGIN_CODE VRNP
    FORMATS VST3
    VST3_CATEGORIES Fx
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    COPY_PLUGIN_AFTER_BUILD FALSE)

target_sources(VarenneProbe PRIVATE "${PROJECT_SOURCE_DIR}/processor/PluginEntry.cpp")
# PUBLIC so that the wrapper target compiles with the same JUCE configuration flags.
target_link_libraries(VarenneProbe PUBLIC varenne_core)

# The wrapper's own module dependencies put the system image libraries ahead of the static
# JUCE library on the link line; with --as-needed they would then be dropped.
target_link_options(VarenneProbe_VST3 PRIVATE "-Wl,--no-as-needed")

# The bundle folder, for the host tests and the install step (a generator expression).
set(VARENNE_VST3_BUNDLE
    "$<GENEX_EVAL:$<TARGET_PROPERTY:VarenneProbe,LIBRARY_OUTPUT_DIRECTORY>>/VST3/Varenne Probe.vst3")
