// Resident memory of one engine: idle (constructed and prepared at 48 kHz, nothing processed)
// and running each plate type (its Type set, prepared, ten seconds of stereo noise processed).
// Each figure comes from a fresh child process, as the growth of the resident set read from
// /proc/self/statm around the engine's life, so no figure inherits pages of an earlier one.
//
//   corvane_memory [--rate HZ]
#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

long inChild (int typeIndex, int rate)
{
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        close (pipeEnds[0]);
        const long bytes = measure (typeIndex, rate);
        const bool written = write (pipeEnds[1], &bytes, sizeof bytes) == (ssize_t) sizeof bytes;
        _exit (written ? 0 : 1);
    }
    close (pipeEnds[1]);
    long bytes = -1;
    if (child < 0 || read (pipeEnds[0], &bytes, sizeof bytes) != (ssize_t) sizeof bytes)
        bytes = -1;
    close (pipeEnds[0]);
    if (child > 0)
        waitpid (child, nullptr, 0);
    return bytes;
}

void print (const char* what, long bytes)
{
    std::printf ("| %s | %.1f MB | %ld |\n", what, (double) bytes / 1.0e6, bytes);
}
} // namespace

int main (int argc, char** argv)
{
    int rate = 48000;
    if (argc == 3 && std::strcmp (argv[1], "--rate") == 0)
        rate = std::atoi (argv[2]);
    else if (argc != 1 || rate < 8000 || rate > 384000)
    {
        std::fprintf (stderr, "usage: %s [--rate HZ]\n", argv[0]);
        return 2;
    }
    if (rate < 8000 || rate > 384000)
        return 2;

    std::printf ("Resident memory of one engine at %d Hz (sizeof (PlateEngine) = %zu bytes)\n\n", rate, sizeof (PlateEngine));
    std::printf ("| Engine | Resident | Bytes |\n|---|---|---|\n");
    const long idle = inChild (-1, rate);
    print ("idle (constructed, prepared)", idle);
    bool ok = idle > 0;
    for (int t = 0; t < numBuiltPlateTypes(); ++t)
    {
        const long bytes = inChild (t, rate);
        print ((std::string (builtPlateType (t).name) + ", 10 s of noise").c_str(), bytes);
        ok = ok && bytes > 0;
    }
    return ok ? 0 : 1;
}
