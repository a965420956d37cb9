# Helpers for compiling the JUCE modules once, for our own warning flags and
# for precompiled headers.

# Copies a JUCE module into the build folder and applies our patches of it,
# cmake/patches/<module>-*.patch (each says what it changes and why), at
# configuring. A patch may change the module's .cpp files only: the headers
# that every other part of the program includes stay Debian's, so all of it
# sees the same declarations. Returns the patched module's folder in out_var,
# or nothing when the module has no patch.
function(tolva_patched_juce_module module out_var)
    file(GLOB patches "${PROJECT_SOURCE_DIR}/cmake/patches/${module}-*.patch")
    set(${out_var} "" PARENT_SCOPE)

    if(NOT patches)
        return()
    endif()

    get_target_property(sources juce::${module} INTERFACE_SOURCES)
    list(GET sources 0 first_source)
    get_filename_component(original "${first_source}" DIRECTORY)
    set(copies "${CMAKE_BINARY_DIR}/juce-patched")
    set(staging "${CMAKE_BINARY_DIR}/juce-patched-staging")

    # Patched in a staging copy, then copied where it is compiled from only
    # where a file differs, so that configuring again compiles nothing again.
    file(REMOVE_RECURSE "${staging}")
    file(COPY "${original}" DESTINATION "${staging}")
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patches})

    foreach(patch IN LISTS patches)
        file(STRINGS "${patch}" changed_headers REGEX "^\\+\\+\\+ .*\\.h")
        if(changed_headers)
            message(FATAL_ERROR "${patch} changes a header: ${changed_headers}")
        endif()

        execute_process(COMMAND patch --batch --silent --forward -p1 -d "${staging}" -i "${patch}"
                        RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(failed)
            message(FATAL_ERROR "${patch} does not apply to ${original}:\n${output}")
        endif()
    endforeach()

    file(GLOB_RECURSE staged RELATIVE "${staging}" "${staging}/${module}/*")
    foreach(file IN LISTS staged)
        get_filename_component(folder "${copies}/${file}" DIRECTORY)
        file(MAKE_DIRECTORY "${folder}")
        file(COPY_FILE "${staging}/${file}" "${copies}/${file}" ONLY_IF_DIFFERENT)
    endforeach()
    file(REMOVE_RECURSE "${staging}")

    set(${out_var} "${original};${copies}/${module}" PARENT_SCOPE)
endfunction()

# Adds JUCE modules to a target as linking them would, but leaves out the
# modules they depend on: those reach the target, already compiled, through a
# library it links. Linking juce::juce_gui_basics directly would compile
# juce_core and every other dependency into the target a second time. A
# module that we patch (see tolva_patched_juce_module) is compiled from its
# patched copy.
function(tolva_add_juce_modules target)
    get_property(all_modules GLOBAL PROPERTY _juce_module_names)

    foreach(module IN LISTS ARGN)
        get_target_property(sources ${module} INTERFACE_SOURCES)
        tolva_patched_juce_module(${module} patched)
        if(patched)
            list(GET patched 0 original)
            list(GET patched 1 copy)
            list(TRANSFORM sources REPLACE "^${original}" "${copy}")
        endif()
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
