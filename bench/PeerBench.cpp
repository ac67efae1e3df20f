// Corvane against Dragonfly Plate, both through lilv the way an LV2 host runs them: the same
// stereo noise, rate and block size, measured alternately in one run so that both see the
// same machine load. Prints each one's realtime factor (seconds of audio per CPU second of the
// processing thread) and the ratio Corvane / peer.
//
// With --memory, what one instance of each adds to the host instead: three child processes
// load the same lilv world, two of them run one instance for two seconds, and each reports
// its peak resident set; a plug-in's figure is its child's peak minus the harness's alone.
// --corvane-bundle measures another build's LV2 bundle (an older one, say).
//
//   corvane_peer_bench [--rate HZ] [--block N] [--seconds S] [--rounds N]
//                      [--type NAME | --all-types]
//   corvane_peer_bench --memory [--rate HZ] [--block N] [--corvane-bundle DIR]
//
// Exits 77 when Dragonfly Plate is not installed, 1 when a plug-in cannot run or a Type
// setting does not take.
#include "PlateEngine.h"
#include "PlateRegistry.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Both URIs are lookup keys for lilv_plugins_get_by_uri in loadWorld. The first is also the stem
// of the Type parameter's property, built in main by appending ":Type", so changing it changes the
// patch:Set target too.
const char* kCorvaneUri = "urn:orrery-audio:corvane";
const char* kPeerUri = "urn:dragonfly:plate";
constexpr int kExitSkipped = 77;

// Defaults for a run without arguments. parseArgs overwrites them and checks the numeric ranges;
// the type name is checked later, in main, against the registry.
struct Settings
{
    double rate = 48000.0;
    int block = 512;
    double seconds = 10.0;
    int rounds = 7;
    std::string type = "Chrome";
    bool allTypes = false;
    bool memory = false;
    std::string corvaneBundle = CORVANE_LV2_BUNDLE;
};

struct UridTable
{
    std::map<std::string, LV2_URID> ids;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& ids = static_cast<UridTable*> (handle)->ids;
        auto found = ids.find (uri);
        if (found != ids.end())
            return found->second;
        // Ids start at 1 because LV2 reserves 0 for "no URID". The size is read before the
        // insertion and no entry is removed, so the first URI gets 1, the second 2, and no id is
        // given out twice.
        const auto id = (LV2_URID) ids.size() + 1;
        ids.emplace (uri, id);
        return id;
    }
};

// Instantiation features shared by both plug-ins: what JUCE's LV2 client and DPF need (each
// plug-in adds its own worker).
struct HostFeatures
{
    // The members point at each other: mapData at urids, the features at mapData and the option
    // array, the options at the block and rate fields. A copy would still point into the original,
    // so the object is passed by reference and has to outlive the plug-ins made with it.
    UridTable urids;
    LV2_URID_Map mapData { &urids, &UridTable::map };
    int32_t maxBlock = 0, minBlock = 1, nominalBlock = 0;
    float sampleRate = 0.0f;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature {}, optionsFeature {}, boundedFeature {};
    const LV2_Feature* list[3] {};

    HostFeatures (double rate, int block)
    {
        maxBlock = nominalBlock = block;
        sampleRate = (float) rate;
        const LV2_URID atomInt = map (LV2_ATOM__Int), atomFloat = map (LV2_ATOM__Float);
        // The plug-in receives only a pointer to the first option, so the all-zero entry marks the
        // end and must stay last. Each value is passed by address, with a size and type that must
        // match the field it points at.
        options = {
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), atomInt, &maxBlock },
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__minBlockLength), sizeof (int32_t), atomInt, &minBlock },
            { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__nominalBlockLength), sizeof (int32_t), atomInt, &nominalBlock },
            { LV2_OPTIONS_INSTANCE, 0, map ("http://lv2plug.in/ns/ext/parameters#sampleRate"), sizeof (float), atomFloat, &sampleRate },
            { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
        };
        mapFeature = { LV2_URID__map, &mapData };
        // The address is taken once the vector has its final contents. Adding an option after this
        // point could reallocate the storage and leave the feature pointing at freed memory.
        optionsFeature = { LV2_OPTIONS__options, options.data() };
        // This feature carries no data. It promises that no run is longer than maxBlockLength,
        // which holds because Plugin::run passes exactly blockSize frames, the value given here as
        // the maximum.
        boundedFeature = { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        list[0] = &mapFeature;
        list[1] = &optionsFeature;
        list[2] = &boundedFeature;
    }

    LV2_URID map (const char* uri) { return UridTable::map (&urids, uri); }
};

// One running plug-in: stereo audio, control inputs at their defaults, empty atom sequences.
class Plugin
{
public:
    Plugin (LilvWorld* w, const LilvPlugin* p, HostFeatures& f, double rate, int block)
        : world (w), plugin (p), features (f), blockSize (block)
    {
        workerFeature = { LV2_WORKER__schedule, &schedule };
        const LV2_Feature* featureList[] = { features.list[0], features.list[1], features.list[2], &workerFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, rate, featureList);
        if (instance == nullptr)
            return;
        worker = static_cast<const LV2_Worker_Interface*> (lilv_instance_get_extension_data (instance, LV2_WORKER__interface));

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        controls.assign (numPorts, 0.0f);
        std::vector<float> defaults (numPorts, NAN);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        for (auto& buffer : audio)
            buffer.assign ((std::size_t) block, 0.0f);

        LilvNode* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        LilvNode* inputClass = lilv_new_uri (world, LV2_CORE__InputPort);
        LilvNode* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        int audioIns = 0, audioOuts = 0;

        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass);

            if (lilv_port_is_a (plugin, port, audioClass))
            {
                int& count = isInput ? audioIns : audioOuts;
                if (count < 2)
                    lilv_instance_connect_port (instance, i, audio[(isInput ? 0 : 2) + count].data());
                ++count;
            }
            else if (lilv_port_is_a (plugin, port, atomClass))
            {
                lilv_instance_connect_port (instance, i, isInput ? (void*) atomIn : (void*) atomOut);
            }
            else
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
        }
        lilv_node_free (audioClass);
        lilv_node_free (inputClass);
        lilv_node_free (atomClass);

        stereo = audioIns == 2 && audioOuts == 2;
        clearEvents();
        lilv_instance_activate (instance);
    }

    ~Plugin()
    {
        if (instance != nullptr)
        {
            lilv_instance_deactivate (instance);
            lilv_instance_free (instance);
        }
    }

    // The plug-in holds pointers to the buffers inside this object, and the worker handle is its
    // address. A copy would also deactivate and free the same instance a second time.
    Plugin (const Plugin&) = delete;
    Plugin& operator= (const Plugin&) = delete;

    bool ok() const { return instance != nullptr && stereo; }

    // The control port named `symbol` takes `value` (in its own units) from the next run on;
    // false when there is no such port.
    bool setControl (const char* symbol, float value)
    {
        LilvNode* name = lilv_new_string (world, symbol);
        const LilvPort* port = lilv_plugin_get_port_by_symbol (plugin, name);
        lilv_node_free (name);
        if (port == nullptr)
            return false;
        controls[lilv_port_get_index (plugin, port)] = value;
        return true;
    }

    // Runs `samples` (a multiple of the block size) of the input from `pos` on, wrapping.
    void run (const std::vector<float>& left, const std::vector<float>& right, std::size_t& pos, std::int64_t samples)
    {
        const auto block = (std::size_t) blockSize;
        for (std::int64_t done = 0; done < samples; done += blockSize)
        {
            if (pos + block > left.size())
                pos = 0;
            std::memcpy (audio[0].data(), left.data() + pos, block * sizeof (float));
            std::memcpy (audio[1].data(), right.data() + pos, block * sizeof (float));
            resetOutputSequence();
            lilv_instance_run (instance, (uint32_t) blockSize);
            if (workPending)
                doWork();
            pos += block;
        }
    }

    const std::vector<float>& outLeft() const { return audio[2]; }
    const std::vector<float>& outRight() const { return audio[3]; }

private:
    // Work the plug-in schedules is done right after the run that asked for it (none is
    // expected while audio runs at fixed settings).
    static LV2_Worker_Status scheduleWork (LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<Plugin*> (handle);
        // There is a single slot for work. A second request before doWork has taken the first, or
        // one larger than the 4096-byte buffer, is refused and the waiting one stays intact.
        if (self.workPending || size > sizeof (self.work))
            return LV2_WORKER_ERR_NO_SPACE;
        // The data is copied because the plug-in's pointer is only good for the duration of this
        // call, while the work is done after the run has returned.
        std::memcpy (self.work, data, size);
        self.workSize = size;
        self.workPending = true;
        return LV2_WORKER_SUCCESS;
    }

    static LV2_Worker_Status respond (LV2_Worker_Respond_Handle handle, uint32_t size, const void* data)
    {
        auto& self = *static_cast<Plugin*> (handle);
        if (self.worker->work_response == nullptr)
            return LV2_WORKER_ERR_UNKNOWN;
        return self.worker->work_response (lilv_instance_get_handle (self.instance), size, data);
    }

    void doWork()
    {
        // Cleared before the interface is checked, so that a request from a plug-in without a
        // worker is dropped and does not block the slot for good.
        workPending = false;
        if (worker == nullptr || worker->work == nullptr)
            return;
        LV2_Handle handle = lilv_instance_get_handle (instance);
        // Responses come back through respond() during this call, on the same thread, and so reach
        // the plug-in before end_run, which closes the cycle. respond() can use worker without a
        // null check because this is the one place that hands it out.
        worker->work (handle, &Plugin::respond, this, workSize, work);
        if (worker->end_run != nullptr)
            worker->end_run (handle);
    }

    void clearEvents()
    {
        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn);
        in->atom.type = features.map (LV2_ATOM__Sequence);
        // An atom's size excludes its own header, so an empty sequence has the size of its body
        // alone: 8 bytes for the unit and the padding.
        in->atom.size = sizeof (LV2_Atom_Sequence_Body);
        in->body.unit = 0;
        in->body.pad = 0;
    }

    // The output sequence's size tells the plug-in how much room it has.
    void resetOutputSequence()
    {
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut);
        out->atom.type = features.map (LV2_ATOM__Chunk);
        // The room offered is the buffer less the atom header, 16384 - 8 = 16376 bytes. Counting
        // the header in would let the plug-in write past the end.
        out->atom.size = sizeof (atomOut) - sizeof (LV2_Atom);
    }

    LilvWorld* world;
    const LilvPlugin* plugin;
    HostFeatures& features;
    int blockSize;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<float> audio[4]; // in L, in R, out L, out R
    alignas (8) uint8_t atomIn[16384] {};
    alignas (8) uint8_t atomOut[16384] {};
    bool stereo = false;

    LV2_Worker_Schedule schedule { this, &Plugin::scheduleWork };
    LV2_Feature workerFeature {};
    const LV2_Worker_Interface* worker = nullptr;
    alignas (8) uint8_t work[4096] {};
    uint32_t workSize = 0;
    bool workPending = false;
};

double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1e-9 * (double) t.tv_nsec;
}

double median (std::vector<double> v)
{
    // Sorts its own copy, so the caller's rounds keep their order. The vector must not be empty,
    // which holds as parseArgs requires at least one round. Seven values give v[3]; four give the
    // mean of v[1] and v[2].
    std::sort (v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Ten seconds of uniform noise in [-1, 1), a different sequence on each channel.
void makeNoise (double rate, std::vector<float>& left, std::vector<float>& right)
{
    const auto n = (std::size_t) (rate * 10.0);
    left.resize (n);
    right.resize (n);
    // The fixed seed gives the same noise on each call, so runs and child processes can be
    // compared. The channels take alternate values of the one generator.
    std::uint32_t x = 1u;
    for (std::size_t i = 0; i < n; ++i)
    {
        x = x * 1664525u + 1013904223u;
        // The top 24 bits, 0 to 16777215, fit a float exactly. Dividing by 8388608 gives 0 up to
        // just under 2, and subtracting 1 centres it: 0 becomes -1, 8388608 becomes 0, and 1
        // itself is not reached.
        left[i] = (float) (x >> 8) / 8388608.0f - 1.0f;
        x = x * 1664525u + 1013904223u;
        right[i] = (float) (x >> 8) / 8388608.0f - 1.0f;
    }
}

// A fingerprint of the last output block, to tell apart the types and catch silence or NaN.
struct OutputCheck
{
    double energy = 0.0;
    bool finite = true;
    std::uint64_t hash = 1469598103934665603ull;

    explicit OutputCheck (const Plugin& p)
    {
        for (const auto* channel : { &p.outLeft(), &p.outRight() })
            for (float s : *channel)
            {
                finite = finite && std::isfinite (s);
                energy += (double) s * s;
                std::uint32_t bits;
                // The hash works on the exact bits and depends on the order of the samples, so a
                // difference in the last bit of one of them is normally enough to change it.
                std::memcpy (&bits, &s, sizeof bits);
                hash = (hash ^ bits) * 1099511628211ull;
            }
    }
    bool sound() const { return finite && energy > 0.0; }
};

bool parseArgs (int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // in the usage message, so argv is not read past its end.
        const bool hasValue = i + 1 < argc;
        if (arg == "--all-types")
            s.allTypes = true;
        else if (arg == "--memory")
            s.memory = true;
        else if (arg == "--corvane-bundle" && hasValue)
            s.corvaneBundle = argv[++i];
        else if (arg == "--rate" && hasValue)
            s.rate = std::atof (argv[++i]);
        else if (arg == "--block" && hasValue)
            s.block = std::atoi (argv[++i]);
        else if (arg == "--seconds" && hasValue)
            s.seconds = std::atof (argv[++i]);
        else if (arg == "--rounds" && hasValue)
            s.rounds = std::atoi (argv[++i]);
        else if (arg == "--type" && hasValue)
            s.type = argv[++i];
        else
            return false;
    }
    // This also catches text that is not a number: atof and atoi return 0 for it, which is below
    // each of the lower limits.
    return s.rate >= 8000.0 && s.rate <= 384000.0 && s.block >= 1 && s.block <= 8192
        && s.seconds > 0.0 && s.seconds <= 3600.0 && s.rounds >= 1 && s.rounds <= 1000;
}

// Whether the plug-in's shared library lies in `bundle`: the build tree's, never an installed copy.
bool libraryInBundle (const LilvPlugin* plugin, const LilvNode* bundle)
{
    const std::string library = lilv_node_as_uri (lilv_plugin_get_library_uri (plugin));
    const std::string folder = lilv_node_as_uri (bundle);
    // A plain prefix test, which relies on loadWorld giving the bundle URI a trailing slash.
    // Without it, a folder whose name merely starts with the bundle's name would match as well.
    return library.compare (0, folder.size(), folder) == 0;
}

// A world of Corvane's bundle and Dragonfly Plate's alone (where found); `bundle` is the
// node of Corvane's, for the caller to check and free.
LilvWorld* loadWorld (const std::string& corvaneBundle, LilvNode*& bundle, const LilvPlugin*& corvanePlugin,
                      const LilvPlugin*& peerPlugin)
{
    // Dragonfly Plate's bundle, found among everything installed ...
    std::string peerBundle;
    {
        LilvWorld* scan = lilv_world_new();
        lilv_world_load_all (scan);
        LilvNode* uri = lilv_new_uri (scan, kPeerUri);
        // The URI is copied into a string because the plug-in and its nodes belong to the scanning
        // world, which is freed just below. If nothing is found the string stays empty and
        // peerPlugin ends up null.
        if (const LilvPlugin* p = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (scan), uri))
            peerBundle = lilv_node_as_uri (lilv_plugin_get_bundle_uri (p));
        lilv_node_free (uri);
        lilv_world_free (scan);
    }
    // ... then a world of that bundle and ours alone: where Corvane is also installed (~/.lv2),
    // lilv would keep this bundle's description but could load the installed library.
    LilvWorld* world = lilv_world_new();
    // Loading single bundles does not bring in the LV2 specifications or plug-in classes, as
    // lilv_world_load_all does, so they are loaded explicitly.
    lilv_world_load_specifications (world);
    lilv_world_load_plugin_classes (world);
    bundle = lilv_new_file_uri (world, nullptr, (corvaneBundle + "/").c_str());
    lilv_world_load_bundle (world, bundle);
    if (! peerBundle.empty())
    {
        LilvNode* peer = lilv_new_uri (world, peerBundle.c_str());
        lilv_world_load_bundle (world, peer);
        lilv_node_free (peer);
    }

    const LilvPlugins* all = lilv_world_get_all_plugins (world);
    LilvNode* corvaneUri = lilv_new_uri (world, kCorvaneUri);
    LilvNode* peerUri = lilv_new_uri (world, kPeerUri);
    // Both pointers belong to the world and are valid only until the caller frees it.
    corvanePlugin = lilv_plugins_get_by_uri (all, corvaneUri);
    peerPlugin = lilv_plugins_get_by_uri (all, peerUri);
    lilv_node_free (corvaneUri);
    lilv_node_free (peerUri);
    return world;
}

// Peak resident set of this process (VmHWM) and, now, what is resident of the mappings of
// files whose path holds `library` (its code and data pages), of all files, and of the rest
// (heap, stacks), in bytes.
struct Resident
{
    // A peak of -1 means that nothing was measured, and callers test for it. The library's pages
    // are counted in files as well, so they must be subtracted before the two are shown side by
    // side.
    long peak = -1, library = 0, files = 0, anonymous = 0;
};

Resident residentNow (const std::string& library)
{
    Resident r;
    if (FILE* f = std::fopen ("/proc/self/status", "r"))
    {
        char line[256];
        while (std::fgets (line, sizeof line, f) != nullptr)
            if (std::strncmp (line, "VmHWM:", 6) == 0)
                r.peak = std::atol (line + 6) * 1024;
        std::fclose (f);
    }
    if (FILE* f = std::fopen ("/proc/self/smaps", "r"))
    {
        char line[1024];
        bool inLibrary = false, inFile = false;
        while (std::fgets (line, sizeof line, f) != nullptr)
        {
            unsigned long from, to;
            // Two hexadecimal numbers joined by a dash start a new mapping, and the flags set here
            // apply to its lines until the next such header. Field names don't pass: in
            // "AnonHugePages:" the A reads as a number, but no dash follows.
            if (std::sscanf (line, "%lx-%lx ", &from, &to) == 2)
            {
                inLibrary = ! library.empty() && std::strstr (line, library.c_str()) != nullptr;
                inFile = std::strchr (line, '/') != nullptr;
            }
            else if (std::strncmp (line, "Rss:", 4) == 0)
            {
                const long bytes = std::atol (line + 4) * 1024;
                (inFile ? r.files : r.anonymous) += bytes;
                if (inLibrary)
                    r.library += bytes;
            }
        }
        std::fclose (f);
    }
    return r;
}

// In a child process: the world loaded, then (for `which` 1 Corvane, 2 Dragonfly Plate) one
// instance running two seconds of noise. `peak` is -1 when that plug-in is missing or fails.
Resident hostWithOneInstance (const Settings& settings, int which)
{
    LilvNode* bundle = nullptr;
    const LilvPlugin* corvanePlugin = nullptr;
    const LilvPlugin* peerPlugin = nullptr;
    LilvWorld* world = loadWorld (settings.corvaneBundle, bundle, corvanePlugin, peerPlugin);
    // The host features and the noise are made for each value of which, including 0, so that their
    // memory is part of the baseline and cancels out in the subtraction.
    HostFeatures features (settings.rate, settings.block);
    std::vector<float> left, right;
    makeNoise (settings.rate, left, right);

    Resident r;
    const LilvPlugin* chosen = which == 1 ? corvanePlugin : which == 2 ? peerPlugin : nullptr;
    std::string library;
    if (chosen != nullptr)
    {
        library = lilv_node_as_uri (lilv_plugin_get_library_uri (chosen));
        // Only the file name is kept, because lilv gives a URI while smaps lists plain paths.
        library = library.substr (library.find_last_of ('/') + 1);
    }
    if (which == 0)
        r = residentNow ("");
    else if (chosen != nullptr)
    {
        Plugin p (world, chosen, features, settings.rate, settings.block);
        if (p.ok())
        {
            std::size_t pos = 0;
            // Rounds up to whole blocks just past two seconds: at 48000 Hz and 512, 96000 / 512
            // gives 187, plus 1 is 188 blocks or 96256 samples.
            p.run (left, right, pos, ((std::int64_t) (2.0 * settings.rate) / settings.block + 1) * settings.block);
            // Read while the instance is still alive, so its pages are counted. Silent or
            // non-finite output leaves the peak at -1, which the parent treats as a failure.
            if (OutputCheck (p).sound())
                r = residentNow (library);
        }
    }
    lilv_node_free (bundle);
    lilv_world_free (world);
    return r;
}

// A peak resident set does not go down again within a process, so each measurement gets a process
// of its own. The result crosses the pipe as raw bytes, so Resident must stay free of pointers and
// strings.
Resident inChild (const Settings& settings, int which)
{
    Resident r;
    int pipeEnds[2];
    if (pipe (pipeEnds) != 0)
        return r;
    const pid_t child = fork();
    if (child == 0)
    {
        close (pipeEnds[0]);
        const Resident value = hostWithOneInstance (settings, which);
        const bool written = write (pipeEnds[1], &value, sizeof value) == (ssize_t) sizeof value;
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the parent,
        // which could otherwise print the same text twice.
        _exit (written ? 0 : 1);
    }
    // The parent has to close its write end. If the child dies without writing, the read then
    // returns 0 and gives the -1 result; with the end open it would wait forever.
    close (pipeEnds[1]);
    if (child < 0 || read (pipeEnds[0], &r, sizeof r) != (ssize_t) sizeof r)
        r = Resident {};
    close (pipeEnds[0]);
    if (child > 0)
        waitpid (child, nullptr, 0);
    return r;
}

int reportMemory (const Settings& settings)
{
    const Resident harness = inChild (settings, 0);
    const Resident corvane = inChild (settings, 1);
    const Resident peer = inChild (settings, 2);
    // The order of the checks sets the exit code: without a baseline or Corvane there is nothing
    // to report, which is an error, while a missing peer still prints Corvane's row and counts as
    // skipped.
    if (harness.peak < 0 || corvane.peak < 0)
    {
        std::fprintf (stderr, "the harness or Corvane (%s) did not run\n", settings.corvaneBundle.c_str());
        return 1;
    }
    std::printf ("What one instance adds to an LV2 host (lilv, %.0f Hz, block %d, 2 s of stereo noise): peak resident "
                 "set of the host with it minus the host's alone (%.1f MB)\n\n", settings.rate, settings.block, harness.peak / 1.0e6);
    std::printf ("| Plug-in | Adds (peak) | Its library's pages | Other files' pages | Heap and stacks |\n|---|---|---|---|---|\n");
    auto row = [&harness] (const std::string& name, const Resident& r) {
        // With 30 MB of file pages, 6 MB of them the library's, and 18 MB in the harness alone,
        // the other files' column shows 30 - 6 - 18 = 6 MB. The first column is a peak and the
        // others a state at the end, so they need not add up.
        std::printf ("| %s | %.1f MB | %.1f MB | %.1f MB | %.1f MB |\n", name.c_str(), (r.peak - harness.peak) / 1.0e6,
                     r.library / 1.0e6, (r.files - r.library - harness.files) / 1.0e6, (r.anonymous - harness.anonymous) / 1.0e6);
    };
    row ("Corvane (" + settings.corvaneBundle + ")", corvane);
    if (peer.peak < 0)
    {
        std::fprintf (stderr, "Dragonfly Plate (urn:dragonfly:plate) is not installed or did not run; skipped.\n");
        return kExitSkipped;
    }
    row ("Dragonfly Plate", peer);
    std::printf ("\nThe last three columns: what is resident at the end beyond the harness's alone.\n");
    return 0;
}

struct TypeResult
{
    std::string name;
    double corvane = 0.0, peer = 0.0, ratio = 0.0;
};
} // namespace

int main (int argc, char** argv)
{
    Settings settings;
    if (! parseArgs (argc, argv, settings))
    {
        std::fprintf (stderr, "usage: %s [--rate HZ] [--block N] [--seconds S] [--rounds N] [--type NAME | --all-types]\n", argv[0]);
        return 2;
    }

    std::vector<int> types; // indices into the registry
    for (int t = 0; t < corvane::numBuiltPlateTypes(); ++t)
        if (settings.allTypes || settings.type == corvane::builtPlateType (t).name)
            types.push_back (t);
    if (types.empty())
    {
        std::fprintf (stderr, "unknown or unbuilt type '%s'; built:", settings.type.c_str());
        for (int t = 0; t < corvane::numBuiltPlateTypes(); ++t)
            std::fprintf (stderr, " %s", corvane::builtPlateType (t).name);
        std::fprintf (stderr, "\n");
        return 2;
    }

    if (settings.memory)
        return reportMemory (settings);

    LilvNode* bundle = nullptr;
    const LilvPlugin* corvanePlugin = nullptr;
    const LilvPlugin* peerPlugin = nullptr;
    LilvWorld* world = loadWorld (settings.corvaneBundle, bundle, corvanePlugin, peerPlugin);

    int status = 0;
    auto fail = [&] (int code, const char* message) {
        std::fprintf (stderr, "%s\n", message);
        status = code;
    };

    if (corvanePlugin == nullptr || ! lilv_node_equals (lilv_plugin_get_bundle_uri (corvanePlugin), bundle))
        fail (1, ("Corvane's LV2 bundle is not in " + settings.corvaneBundle + "; build Corvane_LV2").c_str());
    else if (! libraryInBundle (corvanePlugin, bundle))
        fail (1, ("Corvane's library would load from another bundle than " + settings.corvaneBundle).c_str());
    else if (peerPlugin == nullptr)
        fail (kExitSkipped, "Dragonfly Plate (urn:dragonfly:plate) is not installed; skipped. "
                            "tools/install-deps.sh installs it (Debian package dragonfly-reverb-lv2).");
    lilv_node_free (bundle);

    if (status == 0)
    {
        HostFeatures features (settings.rate, settings.block);
        std::vector<float> left, right;
        makeNoise (settings.rate, left, right);
        const auto perRound = std::max<std::int64_t> (1, (std::int64_t) (settings.rate * settings.seconds / settings.block)) * settings.block;
        const auto warmUp = ((std::int64_t) settings.rate / settings.block + 1) * settings.block;
        const double audioSeconds = (double) perRound / settings.rate;

        Plugin peer (world, peerPlugin, features, settings.rate, settings.block);
        std::size_t peerPos = 0;
        if (! peer.ok())
            fail (1, "Dragonfly Plate did not instantiate as a stereo plug-in");
        else
        {
            peer.run (left, right, peerPos, warmUp);
            if (! OutputCheck (peer).sound())
                fail (1, "Dragonfly Plate gives silence or non-finite output");
        }

        std::map<std::uint64_t, std::string> fingerprints;
        if (status == 0)
        {
            std::printf ("Corvane (LV2, build tree) against Dragonfly Plate: %.0f Hz, block %d, %.2f s of stereo noise per "
                         "round, %d rounds alternating, median. Realtime factor = audio seconds per thread CPU second.\n\n",
                         settings.rate, settings.block, audioSeconds, settings.rounds);
            std::printf ("%-12s %10s %16s %8s\n", "Type", "Corvane", "Dragonfly Plate", "Ratio");
        }

        for (int t : types)
        {
            if (status != 0)
                break;
            const auto& def = corvane::builtPlateType (t);
            Plugin plate (world, corvanePlugin, features, settings.rate, settings.block);
            // The Type port counts the plates from 1.
            if (! plate.ok() || ! plate.setControl ("type", (float) def.type + 1.0f))
            {
                fail (1, "Corvane did not instantiate as a stereo plug-in with a Type port");
                break;
            }
            std::size_t pos = 0;
            plate.run (left, right, pos, warmUp);

            // Every type renders the same noise differently; equal outputs mean Type did not take.
            const OutputCheck check (plate);
            if (! check.sound())
            {
                fail (1, (std::string ("Corvane gives silence or non-finite output as ") + def.name).c_str());
                break;
            }
            const auto seen = fingerprints.emplace (check.hash, def.name);
            if (! seen.second)
            {
                fail (1, (std::string ("Type ") + def.name + " renders like " + seen.first->second + ": the Type port did not take").c_str());
                break;
            }

            std::vector<double> ours, theirs, ratios;
            auto measure = [&] (Plugin& p, std::size_t& position) {
                const double start = threadSeconds();
                p.run (left, right, position, perRound);
                return audioSeconds / std::max (1e-9, threadSeconds() - start);
            };
            for (int r = 0; r < settings.rounds; ++r)
            {
                // Alternating which goes first cancels a steady drift in the load.
                double a, b;
                if (r % 2 == 0) { a = measure (plate, pos); b = measure (peer, peerPos); }
                else            { b = measure (peer, peerPos); a = measure (plate, pos); }
                ours.push_back (a);
                theirs.push_back (b);
                ratios.push_back (a / b);
            }
            TypeResult result { def.name, median (ours), median (theirs), median (ratios) };
            std::printf ("%-12s %9.0fx %15.0fx %8.2f\n", result.name.c_str(), result.corvane, result.peer, result.ratio);
            std::fflush (stdout);
        }
        if (status == 0)
            std::printf ("\nRatio: median over the rounds of Corvane's factor / Dragonfly Plate's in the same round.\n");
    }

    lilv_world_free (world);
    return status;
}
