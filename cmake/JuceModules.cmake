# Helpers for compiling the JUCE modules once, for our own warning flags and
# for precompiled headers.

# Adds JUCE modules to a target as linking them would, but leaves out the
# modules they depend on: those reach the target, already compiled, through a
# library it links. Linking juce::juce_gui_basics directly would compile
# juce_core and every other dependency into the target a second time.
function(tolva_add_juce_modules target)
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)

    foreach(module IN LISTS ARGN)
        get_target_property(sources ${module} INTERFACE_SOURCES)
        target_sources(${target} PRIVATE ${sources})

        foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS)
            get_target_property(values ${module} INTERFACE_${property})
            if(values)
                set_property(TARGET ${target} APPEND PROPERTY ${property} ${values})
            endif()
        endforeach()

        get_target_property(libraries ${module} INTERFACE_LINK_LIBRARIES)
        foreach(library IN LISTS libraries)
            string(REGEX REPLACE "^juce::" "" bare "${library}")
            if(library AND NOT bare IN_LIST all_modules)
                target_link_libraries(${target} PUBLIC ${library})
            endif()
        endforeach()
    endforeach()
endfunction()

# JUCE's recommended warnings, on our own sources only: the JUCE modules that
# the libraries compile are not ours to fix.
function(tolva_use_recommended_warnings)
    get_target_property(flags juce::juce_recommended_warning_flags INTERFACE_COMPILE_OPTIONS)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "${flags};-Wconversion")
endfunction()

# Precompiles the headers that every source of the target includes: the JUCE
# headers alone take most of a source's compile time. GCC takes a precompiled
# header only where the flags that define macros are the ones it was made
# with, and -Wpedantic is one of them: our sources carry it (see above), so
# the header is made with it too.
function(tolva_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${ARGN})
    target_compile_options(${target} PRIVATE -Wpedantic)
endfunction()
