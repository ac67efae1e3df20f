// JUCE's VST 2 client includes the host interface under this name. Debian's fst-dev
// declares the same ABI, written without the proprietary SDK; we point JUCE at it.
// Opcodes fst has not identified keep placeholder values: JUCE's handlers for them stay
// unreachable, which is what their deprecation warnings would tell us on every build.
#pragma once
#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#include <pluginterfaces/fst/fst.h>
