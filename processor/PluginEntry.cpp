// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/PluginAudioProcessor.h"

// Gives each caller a newly allocated processor, which it then owns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginAudioProcessor();
}
