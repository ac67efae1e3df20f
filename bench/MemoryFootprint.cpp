// Resident memory of one engine at each host rate: idle (constructed and prepared, nothing
// processed) and running each plate type (its Type set, prepared, ten seconds of stereo noise
// processed); what the lines need and hold; then how long constructing and preparing one
// engine takes. Resident figures and times come from fresh child processes, memory as the
// growth of the resident set read from /proc/self/statm around the engine's life, so no
// figure inherits pages of an earlier one.
//
//   corvane_memory [--rate HZ]     (without --rate: 44.1, 48, 96 and 192 kHz)
#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace corvane;

namespace
{
long residentBytes()
{
    long size = 0, resident = 0;
    if (FILE* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &size, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * sysconf (_SC_PAGESIZE);
}

void setDefaults (PlateEngine& e)
{
    for (int i = 0; i < kNumParams; ++i)
        e.setNormalised (i, e.defaultNormalisedValue (i));
}

// Growth of the resident set, in bytes, while `typeIndex` (or no type, for -1) is set up and
// run; the input and output buffers are made before the first reading.
long measure (int typeIndex, int rate)
{
    const int block = 512;
    const int length = (rate * 10 / block) * block;
    std::vector<float> left ((std::size_t) length), right ((std::size_t) length), outL ((std::size_t) block), outR ((std::size_t) block);
    std::uint32_t x = 1u;
    for (int i = 0; i < length; ++i)
    {
        x = x * 1664525u + 1013904223u;
        left[(std::size_t) i] = (float) (x >> 8) / 8388608.0f - 1.0f;
        x = x * 1664525u + 1013904223u;
        right[(std::size_t) i] = (float) (x >> 8) / 8388608.0f - 1.0f;
    }

    const long before = residentBytes();
    auto* e = new PlateEngine;
    setDefaults (*e);
    if (typeIndex >= 0)
        e->setNormalised (kType, e->toNormalised (kType, (float) builtPlateType (typeIndex).type + 1.0f));
    e->prepare (rate);
    if (typeIndex >= 0)
        for (int k = 0; k < length; k += block)
            e->process (left.data() + k, right.data() + k, outL.data(), outR.data(), block);
    const long grown = residentBytes() - before;
    delete e;
    return grown;
}

// Milliseconds of CPU time (this thread's, page faults included, so other processes' load
// counts little) to construct and prepare the first engine of a fresh process, and the median
// of the next fifteen, kept alive as a session keeps its instances.
struct OpenTimes
{
    double first = 0.0, next = 0.0;
};

double threadMilliseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return 1.0e3 * (double) t.tv_sec + 1.0e-6 * (double) t.tv_nsec;
}

OpenTimes timeOpening (int rate)
{
    constexpr int kInstances = 16;
    std::vector<PlateEngine*> engines;
    std::vector<double> next;
    OpenTimes t;
    for (int i = 0; i < kInstances; ++i)
    {
        const double start = threadMilliseconds();
        auto* e = new PlateEngine;
        e->prepare (rate);
        const double ms = threadMilliseconds() - start;
        engines.push_back (e);
        if (i == 0)
            t.first = ms;
        else
            next.push_back (ms);
    }
    std::sort (next.begin(), next.end());
    t.next = next[next.size() / 2];
    for (auto* e : engines)
        delete e;
    return t;
}

// Runs `work` in a child process and returns what it wrote back (T must be trivially copyable).
template <typename T, typename Work>
bool inChild (Work work, T& result)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0)
    {
        close (pipeEnds[0]);
        const T value = work();
        const bool written = write (pipeEnds[1], &value, sizeof value) == (ssize_t) sizeof value;
        _exit (written ? 0 : 1);
    }
    close (pipeEnds[1]);
    const bool ok = child > 0 && read (pipeEnds[0], &result, sizeof result) == (ssize_t) sizeof result;
    close (pipeEnds[0]);
    if (child > 0)
        waitpid (child, nullptr, 0);
    return ok;
}

std::string megabytes (long bytes)
{
    char text[32];
    std::snprintf (text, sizeof text, "%.1f MB", (double) bytes / 1.0e6);
    return text;
}
} // namespace

int main (int argc, char** argv)
{
    std::vector<int> rates { 44100, 48000, 96000, 192000 };
    if (argc == 3 && std::strcmp (argv[1], "--rate") == 0)
        rates = { std::atoi (argv[2]) };
    else if (argc != 1)
        rates.clear();
    if (rates.empty() || rates[0] < 8000 || rates[0] > 384000)
    {
        std::fprintf (stderr, "usage: %s [--rate HZ]\n", argv[0]);
        return 2;
    }

    std::printf ("Resident memory of one engine (sizeof (PlateEngine) = %zu bytes), MB and bytes\n\n", sizeof (PlateEngine));
    std::printf ("| Engine |");
    for (int rate : rates)
        std::printf (" %g kHz |", rate / 1000.0);
    std::printf ("\n|---|");
    for (std::size_t i = 0; i < rates.size(); ++i)
        std::printf ("---|");
    std::printf ("\n");

    bool ok = true;
    for (int t = -1; t < numBuiltPlateTypes(); ++t)
    {
        const std::string name = t < 0 ? "idle (constructed, prepared)" : std::string (builtPlateType (t).name) + ", 10 s of noise";
        std::printf ("| %s |", name.c_str());
        for (int rate : rates)
        {
            long bytes = -1;
            ok = inChild ([t, rate] { return measure (t, rate); }, bytes) && bytes > 0 && ok;
            std::printf (" %s (%ld) |", megabytes (bytes).c_str(), bytes);
            std::fflush (stdout);
        }
        std::printf ("\n");
    }

    // What the lines hold over what the types need: whole blocks, and each line's copy of its end.
    std::printf ("\nLine memory after prepare, floats: what the longest type needs, what the lines hold\n\n");
    std::printf ("| Rate | Needed | Allocated | Rounding |\n|---|---|---|---|\n");
    for (int rate : rates)
    {
        auto e = std::make_unique<PlateEngine>();
        e->prepare (rate);
        long needed = 0, held = 0;
        for (int i = 0; i < PlateEngine::kNumLines; ++i)
        {
            needed += e->lineNeeds[i];
            held += e->lineAt (i).capacity() + DelayLine::kMirrorLength;
        }
        std::printf ("| %g kHz | %ld (%s) | %ld (%s) | %.1f %% |\n", rate / 1000.0, needed, megabytes (needed * 4).c_str(), held,
                     megabytes (held * 4).c_str(), 100.0 * (double) (held - needed) / (double) held);
    }

    std::printf ("\nConstructing and preparing one engine, milliseconds of CPU time (the first in a fresh process; the median of the next 15)\n\n");
    std::printf ("| Rate | First | Next |\n|---|---|---|\n");
    for (int rate : rates)
    {
        OpenTimes times;
        ok = inChild ([rate] { return timeOpening (rate); }, times) && ok;
        std::printf ("| %g kHz | %.1f | %.1f |\n", rate / 1000.0, times.first, times.next);
    }
    return ok ? 0 : 1;
}
