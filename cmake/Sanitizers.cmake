# Sanitizers apply to every target of the build, JUCE included, so that a
# report from any frame fails the run.
if(TOLVA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    # A report names each frame's function, file and line, which line tables
    # give; the full debug information that a debug build adds besides made
    # this build a tenth slower (255 s against 232 s from scratch on two cores).
    add_compile_options(-gline-tables-only)
    # The tests start these programs some thousand times in a run. As
    # position-independent executables each start applied a million
    # relocations (the GUI tests' 26 MB of them), a third of the start's time;
    # at a fixed address they need none. The package keeps its PIE build.
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
