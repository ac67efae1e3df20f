// Writes the LV2 bundle's description from the parameter table and the factory preset files,
// so the ports' ranges, names and the presets' values cannot drift from what the plug-in does.
//   corvane-lv2-turtle VERSION FACTORY_FOLDER OUTPUT_FOLDER
// writes manifest.ttl, dsp.ttl (the plug-in and its ports), ui.ttl and presets.ttl. A file that
// is not a preset the plug-in loads under its own name stops the build.
#include "Lv2Ports.h"
#include "ParameterTable.h"
#include "PlateType.h"
#include "SettingsDocument.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace corvane;
using namespace corvane::lv2;

namespace
{
// Each of the four generated files starts with this same block, so a term used in any of them
// needs its prefix here. Declaring a prefix that a file does not use is harmless in Turtle.
const std::string kPrefixes = "@prefix atom:  <http://lv2plug.in/ns/ext/atom#> .\n"
                              "@prefix doap:  <http://usefulinc.com/ns/doap#> .\n"
                              "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                              "@prefix opts:  <http://lv2plug.in/ns/ext/options#> .\n"
                              "@prefix patch: <http://lv2plug.in/ns/ext/patch#> .\n"
                              "@prefix pprop: <http://lv2plug.in/ns/ext/port-props#> .\n"
                              "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                              "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                              "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                              "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                              "@prefix ui:    <http://lv2plug.in/ns/extensions/ui#> .\n"
                              "@prefix units: <http://lv2plug.in/ns/extensions/units#> .\n"
                              "@prefix urid:  <http://lv2plug.in/ns/ext/urid#> .\n\n";

std::string number (double v)
{
    // The shortest text that reads back as the same float: 0.05, not 0.0500000007, in a host's
    // ranges and preset values.
    char text[40];
    // to_chars writes no terminator, so one byte of the buffer is held back for the zero set on
    // the next line. The cast to float matters: the shortest text for the double behind 0.05f
    // would carry all its extra digits.
    const auto end = std::to_chars (text, text + sizeof text - 1, (float) v).ptr;
    *end = 0;
    // The text is read back the way a host would read it, as a double narrowed to float. If that
    // lands on another float, nine significant digits are printed instead, enough to identify any
    // float.
    if ((float) std::strtod (text, nullptr) != (float) v)
        std::snprintf (text, sizeof text, "%.9g", v);
    // 30 comes out of to_chars as "30" and leaves as "30.0". Text with a point or an exponent,
    // such as "0.05" or "1e+10", is already not an integer in Turtle and stays as it is.
    std::string s = text;
    // Turtle reads a bare integer as xsd:integer; hosts expect decimals for a float port.
    if (s.find_first_of (".e") == std::string::npos)
        s += ".0";
    return s;
}

// Makes a Turtle string literal, with the surrounding quotes included. Only the double quote and
// the backslash are escaped, so a"b becomes "a\"b", and the bytes of UTF-8 names pass through
// unchanged.
std::string quoted (const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// A URI segment from a folder or preset name: lower case, each run of other characters one dash.
std::string slug (const std::string& text)
{
    std::string out;
    // A dash is only remembered here and written when the next letter or digit arrives, so a slug
    // neither starts nor ends with one: "Big Hall (2)" gives "big-hall-2". Different names can
    // share a slug; readPresets rejects the URI clash that follows.
    bool dash = false;
    for (const unsigned char c : text)
    {
        // The loop variable is unsigned because isalnum is undefined for negative values. The
        // limit of 128 keeps the bytes of non-ASCII characters out of the URI; they count as
        // separators.
        if (std::isalnum (c) && c < 128)
        {
            if (dash && ! out.empty())
                out += '-';
            out += (char) std::tolower (c);
            dash = false;
        }
        else
            dash = true;
    }
    return out;
}

// The plain value a port shows for a normalised value, as the engine computes it.
float portValueFor (const ParamSpec (&table)[kNumParams], int index, double normalised)
{
    return lv2::portValue (index, table[index].plainFor ((float) normalised));
}

// A preset's port value in the fewest digits from which the plug-in still takes the same
// normalised value (Pre-delay 30, not 29.999998), as a host reads the text: as a float.
std::string presetPortText (const ParamSpec& param, float port)
{
    // The comparison is made on the normalised value, not on the port value, and is exact: a
    // shorter text is accepted only if toNormalised gives the identical float.
    const float normalised = param.toNormalised (port);
    // Tries one to eight significant digits and takes the first that fits. For 29.999998 one digit
    // already reads back as 30, written "30.0" if it normalises the same. Nine digits would always
    // reproduce the float, so past eight the port value itself is written.
    for (int digits = 1; digits < 9; ++digits)
    {
        char text[40];
        std::snprintf (text, sizeof text, "%.*g", digits, (double) port);
        const float shorter = (float) std::strtod (text, nullptr);
        if (param.toNormalised (shorter) == normalised)
            return number (shorter);
    }
    return number (port);
}

// Returns the port list that completes the plug-in's statement in dsp.ttl. Main writes the
// "lv2:port" before it, and the full stop after the last port ends the statement, so a port added
// at the end must take that full stop over.
std::string portsText (const ParamSpec (&table)[kNumParams])
{
    std::ostringstream t;
    for (int i = 0; i < kNumParams; ++i)
    {
        // One index serves as the LV2 port index, the row in kControlPorts and the row in the
        // parameter table, so both tables must keep the same order.
        const auto& p = kControlPorts[i];
        t << "    [\n        a lv2:InputPort , lv2:ControlPort ;\n"
          << "        lv2:index " << i << " ;\n"
          << "        lv2:symbol \"" << p.symbol << "\" ;\n"
          << "        lv2:name \"" << p.name << "\" ;\n"
          << "        lv2:default " << number (portValue (i, table[i].defaultValue)) << " ;\n"
          << "        lv2:minimum " << number (portMinimum (table[i], i)) << " ;\n"
          << "        lv2:maximum " << number (portMaximum (table[i], i)) << " ;\n";
        if (p.unitUri != nullptr)
            t << "        units:unit <" << p.unitUri << "> ;\n";
        if (p.logarithmic)
            t << "        lv2:portProperty pprop:logarithmic ;\n";
        if (i == kType)
        {
            // The port counts plate types from 1 while the code counts from 0, so type 0 gets the
            // scale point 1.0. The labels let a host show names instead of numbers.
            t << "        lv2:portProperty lv2:integer , lv2:enumeration ;\n";
            for (int type = 0; type < kNumPlateTypes; ++type)
                t << "        lv2:scalePoint [ rdfs:label \"" << plateTypeName (type) << "\" ; rdf:value " << number (type + 1)
                  << " ] ;\n";
        }
        t << "    ] ,\n";
    }
    const char* audio[4][3] = { { "InputPort", "in_l", "Left In" }, { "InputPort", "in_r", "Right In" },
                                { "OutputPort", "out_l", "Left Out" }, { "OutputPort", "out_r", "Right Out" } };
    // The audio ports take four consecutive indices from kInL in the order of the array above:
    // left in, right in, left out, right out.
    for (int k = 0; k < 4; ++k)
        t << "    [\n        a lv2:" << audio[k][0] << " , lv2:AudioPort ;\n"
          << "        lv2:index " << kInL + k << " ;\n"
          << "        lv2:symbol \"" << audio[k][1] << "\" ;\n"
          << "        lv2:name \"" << audio[k][2] << "\" ;\n    ] ,\n";
    // The two atom ports carry patch messages in and out. The symbol "notify" is repeated in
    // ui.ttl's port notification, so renaming it here means renaming it there.
    t << "    [\n        a lv2:InputPort , atom:AtomPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message ;\n"
      << "        lv2:index " << kControl << " ;\n        lv2:symbol \"control\" ;\n        lv2:name \"Control\" ;\n"
      << "        lv2:designation lv2:control ;\n    ] ,\n"
      << "    [\n        a lv2:OutputPort , atom:AtomPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n        atom:supports patch:Message ;\n"
      << "        lv2:index " << kNotify << " ;\n        lv2:symbol \"notify\" ;\n        lv2:name \"Notify\" ;\n"
      << "        lv2:designation lv2:control ;\n    ] .\n";
    return t.str();
}

// The folder is the path below the factory root with forward slashes. It is empty for a preset
// directly in the root, and then bankUri is empty too. Both URIs are stored without angle
// brackets.
struct Preset
{
    std::string folder, name, uri, bankUri;
    SettingsDocument doc;
};

// Fills the list in path order and gives up at the first file it refuses. Finding no preset at all
// also counts as failure, though without a message.
bool readPresets (const fs::path& root, std::vector<Preset>& presets)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator (root))
        if (entry.is_regular_file() && entry.path().extension() == ".opreset")
            files.push_back (entry.path());
    // Directory iteration has no specified order. Sorting keeps the generated text the same from
    // run to run, which writeIfChanged depends on to recognise an unchanged file.
    std::sort (files.begin(), files.end());

    std::set<std::string> uris, names;
    for (const auto& file : files)
    {
        std::ifstream in (file, std::ios::binary);
        const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        const auto doc = readPresetFile (bytes.data(), bytes.size());
        Preset p;
        p.name = file.stem().string();
        p.folder = file.parent_path().lexically_relative (root).generic_string();
        if (p.folder == ".")
            p.folder.clear();
        // A document without a preset name is treated as having an empty one, which cannot match
        // the file's name and is refused as well.
        if (! doc || doc->presetName.value_or ("") != p.name)
        {
            std::cerr << file.string() << ": not a Corvane preset named after its file\n";
            return false;
        }
        p.doc = *doc;
        // Each folder level adds its slug and a colon. "Big Hall" in "Halls/Large" gets a URI
        // ending in ":factory:halls:large:big-hall", and its bank ends in ":factory:halls:large",
        // without the last colon. A preset in the root adds no level.
        std::string path;
        for (const auto& level : fs::path (p.folder))
            path += slug (level.string()) + ":";
        p.bankUri = p.folder.empty() ? std::string() : std::string (kPluginUri) + ":factory:" + path.substr (0, path.size() - 1);
        p.uri = std::string (kPluginUri) + ":factory:" + path + slug (p.name);
        // Names must be unique across all folders, not just within one, and so must the URIs,
        // since two different names can reduce to the same slug.
        if (! uris.insert (p.uri).second || ! names.insert (p.name).second)
        {
            std::cerr << file.string() << ": another preset has the name or URI " << p.uri << "\n";
            return false;
        }
        presets.push_back (p);
    }
    return ! presets.empty();
}

// Leaves a file with the right content untouched, so its modification time does not change. A file
// that does not exist reads as empty and is therefore written.
bool writeIfChanged (const fs::path& file, const std::string& text)
{
    {
        // The inner scope closes the reading stream before the same file is opened again and
        // truncated.
        std::ifstream in (file, std::ios::binary);
        const std::string old ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        if (old == text)
            return true;
    }
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing before the test brings out errors still waiting in the buffer. A failed open shows
    // here too, as the stream is already in a failed state.
    return (bool) out.flush();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: corvane-lv2-turtle VERSION FACTORY_FOLDER OUTPUT_FOLDER\n";
        return 2;
    }
    int major = 0, minor = 0, micro = 0;
    // All three numbers must be present. For "1.4.2" the bundle gets minorVersion 4 and
    // microVersion 2, the same pair in manifest.ttl and dsp.ttl.
    if (std::sscanf (argv[1], "%d.%d.%d", &major, &minor, &micro) != 3)
        return 2;
    const fs::path out = argv[3];
    std::error_code error;
    // The error is not examined here: if the folder does not exist afterwards, the first write
    // fails and ends the program with status 1.
    fs::create_directories (out, error);

    ParamSpec table[kNumParams];
    fillParamTable (table);
    std::vector<Preset> presets;
    // The presets are checked before any output is written, so a refused preset leaves the files
    // of an earlier run as they were.
    if (! readPresets (argv[2], presets))
        return 1;

    const std::string plugin = std::string ("<") + kPluginUri + ">";
    const std::string uiUri = std::string ("<") + kUiUri + ">";

    std::ostringstream manifest;
    manifest << "# Generated by corvane-lv2-turtle from the parameter table and presets/Factory.\n" << kPrefixes
             << plugin << "\n    a lv2:Plugin ;\n    lv2:binary <corvane_dsp.so> ;\n"
             << "    lv2:minorVersion " << minor << " ;\n    lv2:microVersion " << micro << " ;\n"
             << "    rdfs:seeAlso <dsp.ttl> , <corvane.ttl> .\n\n"
             << uiUri << "\n    a ui:X11UI ;\n    ui:binary <corvane_ui.so> ;\n    rdfs:seeAlso <ui.ttl> .\n\n";
    for (const auto& p : presets)
        manifest << "<" << p.uri << ">\n    a pset:Preset ;\n    lv2:appliesTo " << plugin << " ;\n"
                 << "    rdfs:label " << quoted (p.name) << " ;\n    rdfs:seeAlso <presets.ttl> .\n\n";

    std::ostringstream dsp;
    dsp << "# Generated by corvane-lv2-turtle from the parameter table.\n" << kPrefixes << plugin << "\n"
        << "    a lv2:Plugin , lv2:ReverbPlugin ;\n    doap:name \"Corvane\" ;\n"
        << "    lv2:minorVersion " << minor << " ;\n    lv2:microVersion " << micro << " ;\n"
        << "    lv2:requiredFeature urid:map ;\n"
        << "    lv2:optionalFeature lv2:hardRTCapable ;\n"
        << "    lv2:extensionData state:interface ;\n"
        << "    ui:ui " << uiUri << " ;\n"
        // The UI's own settings (preset name, mix lock, editor size) are not declared as
        // patch:writable: hosts would show them as automatable controls.
        << "    lv2:port\n" << portsText (table) << "\n";
    std::ostringstream ui;
    ui << "# Generated by corvane-lv2-turtle.\n" << kPrefixes << uiUri << "\n    a ui:X11UI ;\n"
       << "    lv2:requiredFeature urid:map ;\n"
       << "    lv2:optionalFeature ui:parent , ui:resize , ui:idleInterface ;\n"
       << "    lv2:extensionData ui:idleInterface , ui:resize ;\n"
       << "    ui:portNotification [ ui:plugin " << plugin << " ; lv2:symbol \"notify\" ; ui:protocol atom:eventTransfer ] .\n";

    std::ostringstream pst;
    pst << "# Corvane's factory presets, generated from presets/Factory by corvane-lv2-turtle.\n" << kPrefixes;
    // Several presets share a folder, so the set lets each bank be declared just once. Its label
    // is the whole relative folder, such as "Halls/Large".
    std::set<std::string> banks;
    for (const auto& p : presets)
        if (! p.bankUri.empty() && banks.insert (p.bankUri).second)
            pst << "<" << p.bankUri << ">\n    a pset:Bank ;\n    rdfs:label " << quoted (p.folder) << " .\n\n";
    for (const auto& p : presets)
    {
        pst << "<" << p.uri << ">\n    a pset:Preset ;\n    lv2:appliesTo " << plugin << " ;\n"
            << "    rdfs:label " << quoted (p.name) << " ;\n";
        if (! p.bankUri.empty())
            pst << "    pset:bank <" << p.bankUri << "> ;\n";
        pst << "    lv2:port";
        for (int i = 0; i < kNumParams; ++i)
        {
            const auto& value = p.doc.values[(std::size_t) i];
            // A parameter the document leaves out is written with its default, so each preset sets
            // every control port and the result does not depend on what was loaded before.
            const double normalised = value ? *value : (double) table[i].toNormalised (table[i].defaultValue);
            pst << (i == 0 ? " [\n" : " , [\n") << "        lv2:symbol \"" << kControlPorts[i].symbol << "\" ;\n"
                << "        pset:value " << presetPortText (table[i], portValueFor (table, i, normalised)) << "\n    ]";
        }
        // The sound is restored through the port values above. The state carries only the preset's
        // name, for which there is no port.
        pst << " ;\n    state:state [\n        <" << kPresetNameUri << "> " << quoted (p.name) << "\n    ] .\n\n";
    }

    // The files are written in this order and the first failure stops the run, leaving those
    // already written in place.
    for (const auto& [name, text] : { std::pair<const char*, std::string> { "manifest.ttl", manifest.str() },
                                       { "dsp.ttl", dsp.str() }, { "ui.ttl", ui.str() }, { "presets.ttl", pst.str() } })
        if (! writeIfChanged (out / name, text))
        {
            std::cerr << "corvane-lv2-turtle: cannot write " << (out / name).string() << "\n";
            return 1;
        }
    std::cout << presets.size() << " presets, " << kNumParams << " control ports in " << out.string() << "\n";
    return 0;
}
