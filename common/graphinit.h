// The graphics start of the programs that report a failed start on the
// text screen in Russian: pivotturn, stepturn, wirespin and solidspin.
//
// rasterfill has a GraphInit of its own (rasterfill/rasterfill.cpp) under
// the same name, which its program calls; the two differ. This one takes
// the driver and the mode from its caller, hands initgraph the driver
// directory that RASTERCLASS_DRIVER_DIR sets, and on a failure writes one
// Russian line and ends at once. rasterfill's takes nothing, always starts
// with automatic detection from a fresh mode of 0 and the empty directory,
// and on a failure writes its English message and waits for a key before
// it ends; both end with exit code 1.
#pragma once
#include <cstdint>

// Starts graphics with this driver and the caller's mode variable, which
// initgraph fills in, and the course's driver directory; when graphresult
// reports a failure, writes "Ошибка инициализации графики:" and the
// reason on one line and ends the program with exit code 1.
void GraphInit(int16_t gdriver, int16_t& gmode);
