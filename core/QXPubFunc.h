#pragma once
// The shared routines of the main program, by job: values and text
// (QXPubFuncText.h), keys and codes (QXPubFuncKeys.h), settings
// (QXPubFuncSettings.h). Include the one you need; this header only forwards to
// all three for code written before they were split.
#include "core/QXPubFuncKeys.h"
#include "core/QXPubFuncSettings.h"
#include "core/QXPubFuncText.h"
