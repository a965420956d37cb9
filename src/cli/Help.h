#pragma once

#include <juce_core/juce_core.h>

namespace Vesk::Cli
{

/** What "tolva --help" prints. */
juce::String programHelp();

/** What "tolva COMMAND --help" prints. */
juce::String exportHelp();
juce::String infoHelp();
juce::String checkHelp();
juce::String cardHelp();

/** What "tolva --version" prints. */
juce::String versionText();

} // namespace Vesk::Cli
