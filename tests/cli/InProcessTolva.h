#pragma once

#include "Commands.h"

#include <sstream>

/** tolva run in the test's own process, as a user's command line would run
    it, with what it prints on stdout and on stderr kept apart. */
namespace InProcessTolva
{
    struct Run
    {
        int status = -1;
        juce::String out, err;
    };

    inline Run tolva (const juce::StringArray& arguments)
    {
        std::ostringstream out, err;
        Vesk::Cli::Console console { out, err, false, [] { return 0.0; } };
        Run run;
        run.status = Vesk::Cli::runTolva (arguments, console);
        run.out = juce::String::fromUTF8 (out.str().c_str());
        run.err = juce::String::fromUTF8 (err.str().c_str());
        return run;
    }
}
