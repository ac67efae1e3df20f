// corvane-gallery: measures every built plate type at the default settings (Decay 3 s, 48 kHz,
// an impulse into both inputs) and writes the README's table of plates from the figures, or
// checks that the README's table still says what the engine does. Engine only, no JUCE.
#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace corvane;

namespace
{
constexpr double kRate = 48000.0;
constexpr double kRenderSeconds = 16.0;  // long enough for the slowest band at Decay 3 s
constexpr double kWavSeconds = 6.0;      // what the pictures show
constexpr double kBandsHz[] = { 125.0, 250.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0 };
constexpr int kNumBands = 7;
constexpr int kMidBand = 3;               // 1 kHz, as the acoustic tests measure
constexpr double kArrivalDb = -40.0;      // first reflection: first sample this far below the peak

// How far the README's figures may be from a fresh measurement: the rounding of the table plus
// room for another compiler's last bits, while a change to any type's tables shows.
constexpr double kRt60RelTolerance = 0.03;
constexpr double kRt60AbsTolerance = 0.02; // s
constexpr double kDelayTolerance = 0.2;    // ms

const char* kBegin = "<!-- plates table: written by tools/gallery.sh, do not edit by hand -->";
const char* kEnd = "<!-- end of plates table -->";

struct Measured
{
    std::string name, character, stem;
    double rt60[kNumBands] {};
    double firstReflectionMs = 0.0;
    std::vector<float> left, right;
};

std::string lower (std::string s)
{
    for (char& c : s)
        c = (char) std::tolower ((unsigned char) c);
    return s;
}

// Octave band: two band-pass biquads (constant peak gain, Q = sqrt 2) in series, in double.
// A third-octave band is the same with Q = 4.32.
std::vector<double> octaveBand (const std::vector<float>& x, double centreHz, double q = 1.4142136)
{
    const double w0 = 6.283185307179586 * centreHz / kRate;
    const double alpha = std::sin (w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    const double b0 = alpha / a0, b2 = -alpha / a0, a1 = -2.0 * std::cos (w0) / a0, a2 = (1.0 - alpha) / a0;
    std::vector<double> y (x.begin(), x.end());
    for (int pass = 0; pass < 2; ++pass)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y)
        {
            const double out = b0 * v + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = v; y2 = y1; y1 = out;
            v = out;
        }
    }
    return y;
}

// RT60 from the backward-integrated energy decay, fitted between -5 and -25 dB; NaN if the
// band never gets there.
double rt60 (const std::vector<float>& left, const std::vector<float>& right, double centreHz)
{
    const std::vector<double> l = octaveBand (left, centreHz);
    const std::vector<double> r = octaveBand (right, centreHz);
    std::vector<double> edc (l.size());
    double sum = 0.0;
    for (std::size_t i = l.size(); i-- > 0;)
    {
        sum += l[i] * l[i] + r[i] * r[i];
        edc[i] = sum;
    }
    if (! (edc[0] > 0.0))
        return NAN;
    double sx = 0, sy = 0, sxx = 0, sxy = 0, count = 0;
    for (std::size_t i = 0; i < edc.size(); ++i)
    {
        const double db = 10.0 * std::log10 (edc[i] / edc[0]);
        if (db > -5.0)
            continue;
        if (db < -25.0)
            break;
        const double t = (double) i / kRate;
        sx += t; sy += db; sxx += t * t; sxy += t * db; count += 1;
    }
    const double denominator = count * sxx - sx * sx;
    if (count < 2 || ! (denominator > 0.0))
        return NAN;
    const double slope = (count * sxy - sx * sy) / denominator; // dB per second
    return slope < 0.0 ? -60.0 / slope : NAN;
}

Measured measure (const PlateTypeDef& def)
{
    Measured m;
    m.name = def.name;
    m.stem = lower (def.name);
    const std::string description = plateTypeDescription (def.type);
    const std::size_t colon = description.find (": ");
    m.character = colon == std::string::npos ? description : description.substr (colon + 2);

    // The default settings (Decay 3 s, no pre-delay, fully wet) on this type.
    PlateEngine e;
    for (int i = 0; i < kNumParams; ++i)
        e.setNormalised (i, e.defaultNormalisedValue (i));
    e.setNormalised (kType, e.toNormalised (kType, (float) def.type + 1.0f));
    e.prepare ((int) kRate);

    const std::size_t n = (std::size_t) (kRate * kRenderSeconds);
    std::vector<float> inL (n, 0.0f), inR (n, 0.0f);
    inL[0] = inR[0] = 1.0f;
    m.left.assign (n, 0.0f);
    m.right.assign (n, 0.0f);
    constexpr std::size_t block = 512;
    for (std::size_t k = 0; k < n; k += block)
    {
        const int count = (int) std::min (block, n - k);
        e.process (inL.data() + k, inR.data() + k, m.left.data() + k, m.right.data() + k, count);
    }

    for (int b = 0; b < kNumBands; ++b)
        m.rt60[b] = rt60 (m.left, m.right, kBandsHz[b]);

    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max ({ peak, std::abs (m.left[i]), std::abs (m.right[i]) });
    const float threshold = peak * (float) std::pow (10.0, kArrivalDb / 20.0);
    m.firstReflectionMs = NAN;
    for (std::size_t i = 0; i < n && peak > 0.0f; ++i)
        if (std::abs (m.left[i]) >= threshold || std::abs (m.right[i]) >= threshold)
        {
            m.firstReflectionMs = 1000.0 * (double) i / kRate;
            break;
        }
    return m;
}

std::string seconds (double s)
{
    if (! std::isfinite (s))
        return "-";
    char text[32];
    std::snprintf (text, sizeof text, "%.2f", s);
    return text;
}

std::string row (const Measured& m)
{
    char delay[32];
    std::snprintf (delay, sizeof delay, "%.1f ms", m.firstReflectionMs);
    return "| " + m.name + " | " + m.character + " | " + seconds (m.rt60[kMidBand]) + " s | "
           + seconds (m.rt60[0]) + " / " + seconds (m.rt60[kNumBands - 1]) + " s | " + delay + " | ![" + m.name
           + "](docs/plates/" + m.stem + ".png) |";
}

std::vector<std::string> table (const std::vector<Measured>& all)
{
    std::vector<std::string> lines = {
        kBegin,
        "| Type | Character | RT60 at 1 kHz | RT60 at 125 Hz / 8 kHz | First reflection | Impulse response |",
        "|---|---|---|---|---|---|",
    };
    for (const auto& m : all)
        lines.push_back (row (m));
    lines.push_back (kEnd);
    return lines;
}

bool readLines (const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in (path);
    if (! in)
        return false;
    for (std::string line; std::getline (in, line);)
        lines.push_back (line);
    return true;
}

// The lines between (and including) the markers; false if they are missing or out of order.
bool findTable (const std::vector<std::string>& lines, std::size_t& begin, std::size_t& end)
{
    begin = end = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        if (lines[i] == kBegin && begin == lines.size())
            begin = i;
        else if (lines[i] == kEnd && begin < lines.size())
        {
            end = i;
            return true;
        }
    }
    return false;
}

// A row split at its numbers: the text between them must match exactly, the numbers within
// the tolerances.
struct Split
{
    std::vector<std::string> text;
    std::vector<double> numbers;
};

Split splitNumbers (const std::string& line)
{
    Split s;
    std::string current;
    for (std::size_t i = 0; i < line.size();)
    {
        const bool startsNumber = std::isdigit ((unsigned char) line[i])
                                  && (i == 0 || ! std::isalnum ((unsigned char) line[i - 1]));
        if (! startsNumber)
        {
            current += line[i++];
            continue;
        }
        std::size_t j = i;
        while (j < line.size() && (std::isdigit ((unsigned char) line[j]) || line[j] == '.'))
            ++j;
        s.text.push_back (current);
        current.clear();
        s.numbers.push_back (std::strtod (line.substr (i, j - i).c_str(), nullptr));
        i = j;
    }
    s.text.push_back (current);
    return s;
}

bool rowsAgree (const std::string& written, const std::string& fresh, std::string& why)
{
    const Split a = splitNumbers (written), b = splitNumbers (fresh);
    if (a.text != b.text || a.numbers.size() != b.numbers.size())
    {
        why = "the text differs";
        return false;
    }
    // Which numbers are times in seconds and which in milliseconds follows from their unit.
    for (std::size_t k = 0; k < a.numbers.size(); ++k)
    {
        const bool ms = b.text[k + 1].rfind (" ms", 0) == 0;
        const double tolerance = ms ? kDelayTolerance
                                    : std::max (kRt60AbsTolerance, kRt60RelTolerance * std::abs (b.numbers[k]));
        if (std::abs (a.numbers[k] - b.numbers[k]) > tolerance)
        {
            char text[128];
            std::snprintf (text, sizeof text, "%g written, %g measured (tolerance %g %s)", a.numbers[k], b.numbers[k],
                           tolerance, ms ? "ms" : "s");
            why = text;
            return false;
        }
    }
    return true;
}

void writeFloatWav (const std::string& path, const std::vector<float>& l, const std::vector<float>& r, std::size_t n)
{
    std::ofstream out (path, std::ios::binary);
    auto u32 = [&] (std::uint32_t v) { out.write (reinterpret_cast<const char*> (&v), 4); };
    auto u16 = [&] (std::uint16_t v) { out.write (reinterpret_cast<const char*> (&v), 2); };
    const std::uint32_t bytes = (std::uint32_t) (n * 2 * sizeof (float));
    out.write ("RIFF", 4); u32 (36 + bytes); out.write ("WAVE", 4);
    out.write ("fmt ", 4); u32 (16); u16 (3); u16 (2); u32 ((std::uint32_t) kRate);
    u32 ((std::uint32_t) kRate * 8); u16 (8); u16 (32);
    out.write ("data", 4); u32 (bytes);
    for (std::size_t i = 0; i < n; ++i)
    {
        out.write (reinterpret_cast<const char*> (&l[i]), 4);
        out.write (reinterpret_cast<const char*> (&r[i]), 4);
    }
}

// The response's energy per hertz in third-octave bands from 50 Hz to 16 kHz, in dB below the
// loudest band: the tone of the plate (white noise would be flat), where a resonance peaks.
void writeBandLevels (const std::string& path, const Measured& m)
{
    std::vector<std::pair<double, double>> levels;
    double loudest = 0.0;
    for (int k = -13; k <= 12; ++k)
    {
        const double centre = 1000.0 * std::pow (2.0, k / 3.0);
        double energy = 0.0;
        for (const auto* channel : { &m.left, &m.right })
            for (double v : octaveBand (*channel, centre, 4.32))
                energy += v * v;
        energy /= centre; // the bands widen with their centre
        levels.emplace_back (centre, energy);
        loudest = std::max (loudest, energy);
    }
    std::ofstream out (path);
    for (const auto& [centre, energy] : levels)
        out << centre << ' ' << (energy > 0.0 && loudest > 0.0 ? 10.0 * std::log10 (energy / loudest) : -100.0) << '\n';
}

// The impulse response, the band decay times and levels and a caption for tools/gallery.sh.
void writeDrawingData (const std::string& dir, const Measured& m, const PlateTypeDef& def)
{
    writeFloatWav (dir + "/" + m.stem + "-ir.wav", m.left, m.right, (std::size_t) (kRate * kWavSeconds));
    writeBandLevels (dir + "/" + m.stem + ".level", m);
    std::ofstream bands (dir + "/" + m.stem + ".rt60");
    for (int b = 0; b < kNumBands; ++b)
        bands << kBandsHz[b] << ' ' << (std::isfinite (m.rt60[b]) ? m.rt60[b] : 0.0) << '\n';
    std::ofstream caption (dir + "/" + m.stem + ".caption");
    caption << plateTypeDescription (def.type) << '\n';
}

const char* kUsage =
    "usage: corvane-gallery [--data DIR] [--write README.md | --check README.md]\n"
    "\n"
    "Measures every built plate type at the default settings (Decay 3 s, 48 kHz, an impulse\n"
    "into both inputs): RT60 per octave band from 125 Hz to 8 kHz and the first reflection\n"
    "(the first sample 40 dB below the response's peak), and prints the README's table.\n"
    "  --data DIR   also write each type's impulse response (DIR/<type>-ir.wav), band decay\n"
    "               times (DIR/<type>.rt60), third-octave levels (DIR/<type>.level) and\n"
    "               caption (DIR/<type>.caption) for the pictures\n"
    "  --write F    replace the table between the markers in F\n"
    "  --check F    exit 1 unless F's table matches the measurement (RT60 within 3 % or\n"
    "               0.02 s, delays within 0.2 ms, everything else exactly)\n";
} // namespace

int main (int argc, char** argv)
{
    std::string dataDir, writePath, checkPath;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--data" && hasValue) dataDir = argv[++i];
        else if (a == "--write" && hasValue) writePath = argv[++i];
        else if (a == "--check" && hasValue) checkPath = argv[++i];
        else
        {
            std::fputs (kUsage, a == "--help" ? stdout : stderr);
            return a == "--help" ? 0 : 2;
        }
    }

    if (! dataDir.empty())
    {
        std::error_code error;
        std::filesystem::create_directories (dataDir, error);
        if (error)
        {
            std::fprintf (stderr, "corvane-gallery: cannot make %s: %s\n", dataDir.c_str(), error.message().c_str());
            return 1;
        }
    }

    std::vector<Measured> all;
    for (int i = 0; i < numBuiltPlateTypes(); ++i)
    {
        all.push_back (measure (builtPlateType (i)));
        if (! dataDir.empty())
            writeDrawingData (dataDir, all.back(), builtPlateType (i));
        all.back().left.clear();
        all.back().right.clear();
    }
    const std::vector<std::string> fresh = table (all);

    if (writePath.empty() && checkPath.empty())
    {
        for (const auto& line : fresh)
            std::printf ("%s\n", line.c_str());
        return 0;
    }

    const std::string& path = writePath.empty() ? checkPath : writePath;
    std::vector<std::string> lines;
    std::size_t begin = 0, end = 0;
    if (! readLines (path, lines))
    {
        std::fprintf (stderr, "corvane-gallery: cannot read %s\n", path.c_str());
        return 2;
    }
    if (! findTable (lines, begin, end))
    {
        std::fprintf (stderr, "corvane-gallery: %s has no plates table between the markers\n  %s\n  %s\n",
                      path.c_str(), kBegin, kEnd);
        return 1;
    }

    if (! writePath.empty())
    {
        lines.erase (lines.begin() + (std::ptrdiff_t) begin, lines.begin() + (std::ptrdiff_t) end + 1);
        lines.insert (lines.begin() + (std::ptrdiff_t) begin, fresh.begin(), fresh.end());
        std::ofstream out (path, std::ios::trunc);
        for (const auto& line : lines)
            out << line << '\n';
        if (! out)
        {
            std::fprintf (stderr, "corvane-gallery: cannot write %s\n", path.c_str());
            return 1;
        }
        return 0;
    }

    const std::vector<std::string> written (lines.begin() + (std::ptrdiff_t) begin, lines.begin() + (std::ptrdiff_t) end + 1);
    bool ok = written.size() == fresh.size();
    if (! ok)
        std::fprintf (stderr, "%s: the plates table has %zu lines, the engine's types need %zu\n", path.c_str(),
                      written.size(), fresh.size());
    for (std::size_t i = 0; ok && i < fresh.size(); ++i)
    {
        std::string why;
        if (! rowsAgree (written[i], fresh[i], why))
        {
            std::fprintf (stderr, "%s:%zu: %s\n  written:  %s\n  measured: %s\n", path.c_str(), begin + i + 1,
                          why.c_str(), written[i].c_str(), fresh[i].c_str());
            ok = false;
        }
    }
    if (! ok)
        std::fprintf (stderr, "Run tools/gallery.sh to measure again and rewrite the table and pictures.\n");
    return ok ? 0 : 1;
}
