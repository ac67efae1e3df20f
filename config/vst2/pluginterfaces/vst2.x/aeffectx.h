// The extended declarations come from the same fst header (see aeffect.h beside this file).
#pragma once
#include "aeffect.h"
