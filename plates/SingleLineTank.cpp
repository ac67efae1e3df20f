#include "SingleLineTank.h"

#include "PlateEngine.h"

#include <algorithm>

namespace corvane
{

namespace
{
constexpr int kLines = kTank16Lines;
constexpr int kFirstPoolLine = 16;
} // namespace

DelayLine& SingleLineTank::line (PlateEngine& e, int k)
{
    return e.mainSegments[kFirstPoolLine + k];
}

void SingleLineTank::constants (PlateEngine& e, const Tank16Table& table)
{
    tank16Constants (e, table);

    // Use only the memory the longest setting needs (Size 200 %, full modulation, a block of
    // reading ahead), so clearing and the caches see no more than that. This runs right after
    // the engine's clear, so the lines are all zero and need no zeroing behind their new ends.
    const float saved = e.sizeFactor;
    e.sizeFactor = 2.0f;
    tank16Lengths (e, table);
    e.sizeFactor = saved;
    const TankState& t = e.tank;
    const int block = 2 * e.current->frame.blockSamples + 4;
    const int modulation = (int) (128.0f * e.internalRate / e.hostRate) + 4;
    for (int k = 0; k < kLines; ++k)
        line (e, k).setActiveLength (t.lineLengthInt[k] + modulation + block, true);
    tank16LimitDiffusionMemory (e, block, true);
}

void SingleLineTank::size (PlateEngine& e, const Tank16Table& table)
{
    tank16Lengths (e, table);

    // Above the prepared rate a line reads as far back as it holds, never onto the block just
    // written; up to it nothing comes near the end of the memory.
    TankState& t = e.tank;
    const int n = e.current != nullptr ? e.current->frame.blockSamples : 32;
    const int reach = (int) (128.0f * e.internalRate / e.hostRate) + 2;
    for (int k = 0; k < kLines; ++k)
    {
        // Pair p's input joins at the running sum of stage p + 2 of its own side (the odd line
        // uses the right chain's sum), where the output of stage p + 1 stands.
        const int pair = k / 2;
        const int depth = (k % 2 == 0) ? t.diffusionSumL[pair + 2] : t.diffusionSumR[pair + 2];
        const int designed = t.lineLengthInt[k];
        const int room = line (e, k).activeCapacity() - n;
        t.lineLengthInt[k] = std::min (designed, room);
        t.lineLength[k] = std::min (t.lineLength[k], (float) (room - reach));
        // A line shortened to fit keeps its input at the same share of its length, so the
        // input still travels the rest of the line instead of wrapping round its memory.
        t.injectionDepth[k] = t.lineLengthInt[k] == designed
                                  ? depth
                                  : (int) ((long long) depth * t.lineLengthInt[k] / std::max (designed, 1));
    }
    tank16FitDiffusionToMemory (e);

    tank16Decay (e, table);
}

void SingleLineTank::step (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, bool highRate)
{
    TankState& t = e.tank;
    const int n = e.current->frame.blockSamples;

    tank16Modulate (e);
    tank16Diffuse (e, table, inL, inR, n);

    // The previous block enters every line, then the diffused input joins part-way along: it
    // travels the rest of the line before it is read out at full length.
    for (int k = 0; k < kLines; ++k)
        line (e, k).writeBlock (t.line[k].s, n);
    for (int pair = table.firstInputPair; pair < kLines / 2; ++pair)
    {
        const int stage = pair + table.inputStageOffset;
        line (e, 2 * pair).addBlock (t.chainL[stage].s, n, injectionDepth (t, 2 * pair));
        line (e, 2 * pair + 1).addBlock (t.chainR[stage].s, n, injectionDepth (t, 2 * pair + 1));
    }

    for (int k = 0; k < 8; ++k)
        line (e, k).readBlock (t.line[k].s, n, t.lineLengthInt[k], 1.0f);
    {
        DelayLine* lines[8];
        float* out[8];
        float delays[8];
        for (int j = 0; j < 8; ++j)
        {
            lines[j] = &line (e, 8 + j);
            out[j] = t.line[8 + j].s;
            delays[j] = t.lineLength[8 + j] + t.modOffset[j];
        }
        DelayLine::readModulatedBlock8 (lines, out, n, delays, 1.0f, 1.0f / (float) n);
    }
    for (int k = 0; k < kLines; ++k)
        line (e, k).advance (n);

    tank16DampLines (t, n, ! highRate || table.thirdDampingAtHighRate);
    tank16TapOutputs (t, table, n);
    tank16Mix (t, n);
    tank16Output (e, n);
}

} // namespace corvane
