/*
 * Starts graphics or ends the program, so a return to the caller means success.
 */
#include "graphinit.h"

#include "console.h"
#include "screen.h"

void GraphInit(int16_t gdriver, int16_t& gmode) {
  initgraph(gdriver, gmode, RASTERCLASS_DRIVER_DIR);
  // Read once and kept, since BGI's graphresult resets the code it returns.
  const int errorcode = graphresult();
  if (errorcode != grOk) {
    writetext("Ошибка инициализации графики:");
    writeline(grapherrormsg(errorcode));
    halt(1);
  }
}
