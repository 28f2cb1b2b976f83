// SPDX-License-Identifier: GPL-3.0-or-later
// varenne-probe: the plug-in's measurement engine on the command line.
#include "commands/Cli.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main(int argc, char** argv)
{
    // The processor posts its refit result to the message thread: this thread is it.
    const juce::ScopedJuceInitialiser_GUI juce;

    return varenne_cli::runCli(argc, argv, std::cout, std::cerr);
}
