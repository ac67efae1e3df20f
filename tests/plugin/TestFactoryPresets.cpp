// The factory library in presets/Factory, as users meet it: every file loaded through the
// processor the way the preset menu loads it, rendered, and listed in docs/presets.md.
#include "Corvane.h"
#include "PlateRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <set>
#include <vector>

using namespace corvane;

namespace
{
const juce::File kFactory (CORVANE_FACTORY_DIR);
const juce::File kPresetsDoc (CORVANE_PRESETS_DOC);

// The preset menu lists a folder's sub-folders and theirs, no deeper.
constexpr int kMenuDepth = 2;
constexpr int kLongestName = 32; // what the save dialog keeps whole
constexpr int kPresetsPerType = 3;

// Loudness window around the library's median (see loudnessDb): half of the 20 dB no two
// presets may differ by at the same input, so even the extremes keep within it.
constexpr double kWindowDb = 10.0;

struct Preset
{
    juce::File file;
    juce::String folder; // relative to the Factory folder, "/" between levels
    juce::String name;   // the file name without extension
};

std::vector<Preset> factoryPresets()
{
    std::vector<Preset> presets;
    for (const auto& f : kFactory.findChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, true, "*.opreset"))
    {
        const auto parent = f.getParentDirectory();
        presets.push_back ({ f, parent == kFactory ? juce::String() : parent.getRelativePathFrom (kFactory),
                             f.getFileNameWithoutExtension() });
    }
    std::sort (presets.begin(), presets.end(), [] (const Preset& a, const Preset& b) { return a.file < b.file; });
    return presets;
}

// The plate a normalised Type value selects on purpose: only the selector's own values, not
// the out-of-range ones that fall back to Chrome.
int selectedType (double typeValue)
{
    for (int k = 0; k < kNumPlateTypes; ++k)
        if (std::abs (typeValue - (k + 1) / 24.0) < 1.0e-6)
            return k;
    return -1;
}

// Level of a preset at a steady input: one second of seeded stereo noise and the whole tail
// (the bound the processor reports to hosts) through it, the output's energy taken over the
// second of input, in dB. Unlike the RMS over the render's own length, a long tail is not
// diluted by the time it takes to die away. Returns NaN when any sample is not finite.
double loudnessDb (Corvane& processor, double& inputDb)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.setRateAndBufferSizeDetails (rate, block); // as a host does before preparing
    processor.prepareToPlay (rate, block);

    const int inputSamples = (int) rate;
    const int total = inputSamples + (int) std::ceil (std::min (processor.getTailLengthSeconds(), 60.0) * rate);
    juce::Random random (20261213);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    double outEnergy = 0.0, inEnergy = 0.0;
    bool finite = true;

    for (int start = 0; start < total; start += block)
    {
        const int n = std::min (block, total - start);
        buffer.setSize (2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float x = start + i < inputSamples ? random.nextFloat() - 0.5f : 0.0f;
                buffer.setSample (c, i, x);
                inEnergy += (double) x * x;
            }
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
            {
                const float y = buffer.getSample (c, i);
                finite = finite && std::isfinite (y);
                outEnergy += (double) y * y;
            }
    }
    inputDb = 10.0 * std::log10 (inEnergy / (2.0 * inputSamples));
    return finite ? 10.0 * std::log10 (outEnergy / (2.0 * inputSamples) + 1.0e-30) : std::nan ("");
}

// The rows of the documented table of factory presets: folder, name and type.
std::set<std::vector<juce::String>> tableRows (const juce::String& doc)
{
    std::set<std::vector<juce::String>> rows;
    bool inside = false;
    for (const auto& line : juce::StringArray::fromLines (doc))
    {
        if (line.startsWith ("<!-- factory presets table"))
            inside = true;
        else if (line.startsWith ("<!-- end of factory presets table"))
            inside = false;
        else if (inside && line.startsWith ("| ") && ! line.startsWith ("| Folder |"))
        {
            auto cells = juce::StringArray::fromTokens (line.substring (1, line.trimEnd().length() - 1), "|", {});
            cells.trim();
            if (cells.size() == 4)
                rows.insert ({ cells[0], cells[1], cells[2] });
        }
    }
    return rows;
}

// What is wrong between the documented table and the files, one line per problem.
juce::StringArray tableProblems (const juce::String& doc, const std::vector<Preset>& presets)
{
    auto rows = tableRows (doc);
    juce::StringArray problems;
    for (const auto& p : presets)
    {
        const auto xml = juce::parseXML (p.file);
        const int type = xml != nullptr ? selectedType (xml->getDoubleAttribute ("Type", -1.0)) : -1;
        const std::vector<juce::String> row { p.folder, p.name, type >= 0 ? plateTypeName (type) : "?" };
        if (rows.erase (row) == 0)
            problems.add ("no row | " + row[0] + " | " + row[1] + " | " + row[2] + " |");
    }
    for (const auto& row : rows)
        problems.add ("no file for | " + row[0] + " | " + row[1] + " | " + row[2] + " |");
    return problems;
}
} // namespace

TEST (FactoryPresets, CompleteDocumentsNamedAfterTheirFilesCoveringEveryType)
{
    const auto presets = factoryPresets();
    ASSERT_FALSE (presets.empty()) << kFactory.getFullPathName();

    std::map<juce::String, juce::String> names; // lower-cased name -> folder
    int perType[kNumPlateTypes] {};
    Corvane processor;
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    for (const auto& p : presets)
    {
        SCOPED_TRACE (p.file.getFullPathName().toStdString());

        // Plain names every file system, menu and LV2 label takes: printable ASCII, none of
        // the characters file systems or menus reserve, no dot the menu would cut at.
        const juce::String reserved ("/\\:*?\"<>|.&");
        EXPECT_TRUE (p.folder.isNotEmpty()) << "loose files would sit between the folders";
        for (const auto& part : { p.folder, p.name })
        {
            EXPECT_TRUE (part == part.trim());
            for (const auto c : part)
                EXPECT_TRUE (c >= 32 && c < 127 && (! reserved.containsChar (c) || (c == '/' && part == p.folder)))
                    << "character '" << juce::String::charToString (c) << "' in " << part;
        }
        EXPECT_TRUE (p.name.isNotEmpty() && p.name.length() <= kLongestName);
        EXPECT_LE (juce::StringArray::fromTokens (p.folder, "/", {}).size(), kMenuDepth) << "deeper than the menu lists";
        const auto [where, unique] = names.emplace (p.name.toLowerCase(), p.folder);
        EXPECT_TRUE (unique) << p.name << " is also in " << where->second;

        // Every parameter given, as a plain number in 0..1; the name is the file's.
        const auto xml = juce::parseXML (p.file);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "Corvane");
        EXPECT_EQ (xml->getStringAttribute ("presetName"), p.name);
        EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), JucePlugin_VersionString);
        for (int i = 0; i < kNumParams; ++i)
        {
            const auto text = xml->getStringAttribute (processor.getParameterName (i));
            EXPECT_TRUE (text.containsOnly ("0123456789.") && text.isNotEmpty()) << processor.getParameterName (i);
            EXPECT_TRUE (text.getDoubleValue() >= 0.0 && text.getDoubleValue() <= 1.0) << processor.getParameterName (i);
        }
        const int type = selectedType (xml->getDoubleAttribute ("Type", -1.0));
        ASSERT_GE (type, 0) << "Type " << xml->getStringAttribute ("Type") << " selects no plate by itself";
        ASSERT_LT (type, numBuiltPlateTypes());
        ++perType[type];

        // Through the processor, as the menu loads it: the name and the type it selects.
        ASSERT_TRUE (processor.loadPresetFile (p.file));
        EXPECT_EQ (processor.presetName, p.name);
        EXPECT_EQ (processor.getParameterText (kType), plateTypeName (type));
        processor.prepareToPlay (48000.0, 512);
        ASSERT_NE (processor.engine.current, nullptr);
        EXPECT_EQ (processor.engine.current->type, type);
        EXPECT_EQ (processor.engine.current, &builtPlateType (type));
    }

    for (int k = 0; k < kNumPlateTypes; ++k)
        EXPECT_GE (perType[k], kPresetsPerType) << plateTypeName (k);
}

TEST (FactoryPresets, FiniteOutputWithinTheLoudnessWindow)
{
    const auto presets = factoryPresets();
    ASSERT_FALSE (presets.empty());

    std::vector<std::pair<double, juce::String>> levels;
    double inputDb = 0.0;
    for (const auto& p : presets)
    {
        Corvane processor;
        ASSERT_TRUE (processor.loadPresetFile (p.file)) << p.name;
        const double db = loudnessDb (processor, inputDb);
        ASSERT_TRUE (std::isfinite (db)) << p.name << ": output not finite";
        levels.emplace_back (db, p.name);
    }

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    const double median = n % 2 == 1 ? sorted[n / 2].first : 0.5 * (sorted[n / 2 - 1].first + sorted[n / 2].first);
    for (const auto& [db, name] : levels)
        EXPECT_NEAR (db, median, kWindowDb) << name << " against the median " << median << " dB";

    // The whole table when something is off, to see where the library stands.
    if (HasFailure())
        for (const auto& [db, name] : sorted)
            std::cout << "  " << juce::String (db, 1) << " dB  " << name << "\n";
    std::cout << "factory presets: " << n << ", noise in at " << juce::String (inputDb, 1) << " dB, median "
              << juce::String (median, 1) << " dB, quietest " << sorted.front().second << " "
              << juce::String (sorted.front().first, 1) << " dB, loudest " << sorted.back().second << " "
              << juce::String (sorted.back().first, 1) << " dB" << std::endl;
}

TEST (FactoryPresets, DocumentedTableListsEveryFile)
{
    const auto presets = factoryPresets();
    const auto doc = kPresetsDoc.loadFileAsString();
    const auto problems = tableProblems (doc, presets);
    EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");

    // A row gone, or one whose type drifted from its file, is caught.
    ASSERT_FALSE (presets.empty());
    const auto& first = presets.front();
    auto lines = juce::StringArray::fromLines (doc);
    int row = -1;
    for (int i = 0; i < lines.size() && row < 0; ++i)
        if (lines[i].startsWith ("| " + first.folder + " | " + first.name + " | "))
            row = i;
    ASSERT_GE (row, 0) << first.name;
    auto without = lines;
    without.remove (row);
    EXPECT_EQ (tableProblems (without.joinIntoString ("\n"), presets).size(), 1);
    auto drifted = lines;
    const auto cells = juce::StringArray::fromTokens (lines[row], "|", {});
    drifted.set (row, "| " + first.folder + " | " + first.name + " | "
                          + (cells[3].trim() == "Chrome" ? "Steel" : "Chrome") + " | " + cells[4].trim() + " |");
    EXPECT_EQ (tableProblems (drifted.joinIntoString ("\n"), presets).size(), 2);
}
