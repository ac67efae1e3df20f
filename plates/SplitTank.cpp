#include "SplitTank.h"

#include "PlateEngine.h"

#include <algorithm>
#include <cmath>

namespace corvane
{

namespace
{
constexpr int kLines = kTank16Lines;

// Longest delay each line can need at this internal rate (Size 200 %, full modulation depth,
// one block of reading ahead of the write), so the lines can use only that much memory. Runs
// inside the type's initialisation, right after the engine's clear: the lines are all zero.
void limitLineMemory (PlateEngine& e, const Tank16Table& table)
{
    const float saved = e.sizeFactor;
    e.sizeFactor = 2.0f;
    SplitTank::size (e, table);
    e.sizeFactor = saved;
    const TankState& t = e.tank;
    const int block = 2 * e.current->frame.blockSamples + 4;
    const int modulation = (int) (128.0f * e.internalRate / e.hostRate) + 4;
    for (int k = 0; k < kLines; ++k)
    {
        SplitTank::entrySegment (e, k).setActiveLength (std::max (t.entryLength[k], 0) + block, true);
        e.mainSegments[k].setActiveLength (std::max (t.mainLength[k], (int) t.mainLengthMod[k]) + modulation + block, true);
    }
    tank16LimitDiffusionMemory (e, block, true);
}
} // namespace

DelayLine& SplitTank::entrySegment (PlateEngine& e, int k)
{
    return e.mainSegments[kTank16Lines + k];
}

void SplitTank::constants (PlateEngine& e, const Tank16Table& table)
{
    tank16Constants (e, table);
    limitLineMemory (e, table);
}

void SplitTank::size (PlateEngine& e, const Tank16Table& table)
{
    tank16Lengths (e, table);
    TankState& t = e.tank;
    const int* sumL = t.diffusionSumL;
    const int* sumR = t.diffusionSumR;

    // The odd line of a pair takes its entry length from the left sum plus one sample, but its
    // modulated main length from its own right sum.
    for (int k = 0; k < kLines; ++k)
    {
        const int m = k / 2;
        const bool even = (k % 2) == 0;
        t.tapLength[k] = (float) (even ? sumL[m + 2] : sumR[m + 2]);
        t.entryLength[k] = even ? sumL[m + 2] : (int) std::floor ((float) sumL[m + 2] + 1.0f);
        t.mainLength[k] = t.lineLengthInt[k] - t.entryLength[k] + (int) table.mainLengthOffsetSamples;
        t.mainLengthMod[k] = t.lineLength[k] - t.tapLength[k] + table.mainLengthOffsetSamples;
    }

    // Above the prepared rate a line reads as far back as it holds, never onto the block just
    // written; up to it nothing comes near the end of the memory.
    const int n = e.current != nullptr ? e.current->frame.blockSamples : 32;
    const int reach = (int) (128.0f * e.internalRate / e.hostRate) + 2;
    for (int k = 0; k < kLines; ++k)
    {
        t.entryLength[k] = std::min (t.entryLength[k], entrySegment (e, k).activeCapacity() - n);
        const int main = e.mainSegments[k].activeCapacity() - n;
        t.mainLength[k] = std::min (t.mainLength[k], main);
        t.mainLengthMod[k] = std::min (t.mainLengthMod[k], (float) (main - reach));
    }
    tank16FitDiffusionToMemory (e);

    tank16Decay (e, table);
}

void SplitTank::step (PlateEngine& e, const Tank16Table& table, const float* inL, const float* inR, bool highRate)
{
    TankState& t = e.tank;
    const int n = e.current->frame.blockSamples;
    const float invN = 1.0f / (float) n;

    tank16Modulate (e);
    tank16Diffuse (e, table, inL, inR, n);

    // Entry segments, with the chain outputs added into the line pairs that take input: later
    // pairs hear more diffused input.
    for (int pair = table.firstInputPair; pair < kLines / 2; ++pair)
    {
        const int stage = pair + table.inputStageOffset;
        for (int side = 0; side < 2; ++side)
        {
            const int k = 2 * pair + side;
            DelayLine& seg = entrySegment (e, k);
            seg.exchangeBlock (t.line[k].s, n, t.entryLength[k], side == 0 ? t.chainL[stage].s : t.chainR[stage].s);
            seg.advance (n);
        }
    }

    tank16DampLines (t, n, ! highRate || table.thirdDampingAtHighRate);
    tank16TapOutputs (t, table, n);

    // Main segments: lines 0..7 fixed reads, 8..15 modulated reads gliding over the block.
    for (int k = 0; k < 8; ++k)
        e.mainSegments[k].exchangeBlock (t.line[k].s, n, t.mainLength[k], nullptr);
    for (int k = 8; k < kLines; ++k)
        e.mainSegments[k].writeBlock (t.line[k].s, n);
    {
        DelayLine* lines[8];
        float* out[8];
        float delays[8];
        for (int j = 0; j < 8; ++j)
        {
            lines[j] = &e.mainSegments[8 + j];
            out[j] = t.line[8 + j].s;
            delays[j] = t.mainLengthMod[8 + j] + t.modOffset[j];
        }
        DelayLine::readModulatedBlock8 (lines, out, n, delays, 1.0f, invN);
    }
    for (int k = 0; k < kLines; ++k)
        e.mainSegments[k].advance (n);

    tank16Mix (t, n);
    tank16Output (e, n);
}

} // namespace corvane
