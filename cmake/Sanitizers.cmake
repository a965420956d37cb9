# Sanitizers apply to every target of the build, JUCE included, so that a
# report from any frame fails the run.
if(TOLVA_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
