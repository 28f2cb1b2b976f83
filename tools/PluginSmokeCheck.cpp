// SPDX-License-Identifier: GPL-3.0-or-later
// Loads an installed VST3 module the way a DAW does and prints what the host sees.
//
//   plugin-smoke-check "<path>/Varenne Probe.vst3"
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>

// Scans the VST3 bundle named on the command line, creates an instance of the first plug-in found
// in it and prints its description, buses and parameter names to stdout. The scan must come first,
// because it yields the description that the format builds the instance from. Wrong usage exits
// with 2, an empty scan or a failed creation with 1, each after a line on stderr.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: plugin-smoke-check PATH.vst3\n";
        return 2;
    }

    // Declared before the format and the instance so that it is destroyed after them: JUCE's
    // message manager has to outlive the hosted plug-in.
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty())
    {
        std::cerr << "no VST3 plug-in found in " << bundle.getFullPathName() << "\n";
        return 1;
    }

    // Later entries of a module with several plug-ins are ignored. The reference stays valid
    // because found owns the description until main returns.
    const auto& description = *found.getFirst();
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, 48000.0, 512, error);
    if (instance == nullptr)
    {
        std::cerr << "could not create the plug-in: " << error << "\n";
        return 1;
    }

    std::cout << "loaded    " << bundle.getFullPathName() << "\n"
              << "name      " << description.name << "\n"
              << "vendor    " << description.manufacturerName << "\n"
              << "version   " << description.version << "\n"
              << "category  " << description.category << "\n"
              << "buses     ";
    for (const bool isInput : { true, false })
        for (int i = 0; i < instance->getBusCount(isInput); ++i)
            std::cout << instance->getBus(isInput, i)->getName() << " ("
                      << instance->getBus(isInput, i)->getCurrentLayout().getDescription() << ")  ";
    std::cout << "\nparameters";
    for (auto* parameter : instance->getParameters())
        std::cout << "  " << parameter->getName(64);
    std::cout << std::endl;
    return 0;
}
