// JUCE's VST 2 client includes the host interface under this name. Debian's fst-dev
// declares the same ABI, written without the proprietary SDK; we point JUCE at it.
// Opcodes fst has not identified keep placeholder values: JUCE's handlers for them stay
// unreachable, which is what their deprecation warnings would tell us on every build.
// The tail-size opcode is the exception: hosts ask for it to know how long to keep calling a
// reverb, and its number is in the public VST 2 documentation, so JUCE's answer is wired to it.
#pragma once
#ifndef FST_DONT_DEPRECATE_UNKNOWN
 #define FST_DONT_DEPRECATE_UNKNOWN 1
#endif
#define effGetTailSize corvaneFstPlaceholderGetTailSize
#include <pluginterfaces/fst/fst.h>
#undef effGetTailSize
enum { effGetTailSize = 52 };
