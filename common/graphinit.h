// The graphics start of the programs that report a failed start on the
// text screen in Russian: pivotturn, stepturn, wirespin and solidspin.
#pragma once
#include <cstdint>

// Starts graphics with this driver and the caller's mode variable, which
// initgraph fills in, and the course's driver directory; when graphresult
// reports a failure, writes "Ошибка инициализации графики:" and the
// reason on one line and ends the program with exit code 1.
void GraphInit(int16_t gdriver, int16_t& gmode);
