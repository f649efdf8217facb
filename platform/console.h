// Console, keyboard and timing services: everything a program does besides
// drawing. Text goes to an 80 x 25 text screen (and over the picture while
// graphics are shown); typed input is read a line at a time, as a teletype
// console did; keys, delays and random numbers run on the program's clock.
//
// As in screen.h, every service that writes a trace line also takes the
// site of its call as a last, defaulted parameter (call_site.h). The
// services that write none (random numbers, rounding, the text files, the
// ends of the run, stackcheck) take none.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "call_site.h"
#include "program_end.h"

// Writes text (UTF-8, shown as CP866) at the console's cursor.
void writetext(const char* text, rc::SourceLocation site = rc::SourceLocation::current());
void writetext(const std::string& text, rc::SourceLocation site = rc::SourceLocation::current());
// Writes text followed by a line end.
void writeline(const char* text = "", rc::SourceLocation site = rc::SourceLocation::current());
void writeline(const std::string& text, rc::SourceLocation site = rc::SourceLocation::current());
// Clears the text screen and moves the cursor to the top left.
void cleartext(rc::SourceLocation site = rc::SourceLocation::current());

// Line input. Each reader takes its value from the line typed so far and
// asks for a new line (echoed, editable with Backspace, ended by Enter)
// when the line is used up; readln then drops the rest of the line.
// Blanks, tabs and line ends before a number are skipped, and a number
// ends at a blank, tab or line end. A token that is not a number, or an
// integer outside -32768..32767, ends the program with runtime error 106.
int16_t readint(rc::SourceLocation site = rc::SourceLocation::current());
double readreal(rc::SourceLocation site = rc::SourceLocation::current());
// The next character of the line; at the end of the line, 13 (the line end).
char readchar(rc::SourceLocation site = rc::SourceLocation::current());
// Drops the rest of the current line, or waits for a whole line and drops it.
void readln(rc::SourceLocation site = rc::SourceLocation::current());

// A text file read with the same number rules; opening a missing file is
// runtime error 2, one that may not be read (a folder among them) runtime
// error 5. At the end of the file, or at a character 26, a number reads
// as 0. The file stays open until the run ends, which closes it.
struct TextFile {
  std::FILE* handle = nullptr;
  bool at_end = false;
};
void openread(TextFile& file, const char* name);
int16_t readint(TextFile& file);
void readln(TextFile& file);

// Waits for a key and returns its code; a function, cursor or editing key
// gives 0 first and its scan code at the next call.
int getch(rc::SourceLocation site = rc::SourceLocation::current());
// True when a key is waiting; the key stays for getch or line input.
bool kbhit(rc::SourceLocation site = rc::SourceLocation::current());
// Waits that many milliseconds of the program's clock.
void delay(unsigned ms, rc::SourceLocation site = rc::SourceLocation::current());

// A uniform integer from 0 to n - 1 (0 when n is 0).
int randomint(int n);
// Seeds randomint from the clock, or from --seed when given.
void seedrandom();

// Rounds to the nearest integer, halves away from zero.
long roundint(double x);

// The argument given on the command line, or `otherwise` when there is
// none; only a program that declares a program_argument (program.h) gets one.
const char* programargument(const char* otherwise);

// Ends the program with this exit code.
[[noreturn]] void halt(int code);
// runerror(N, explanation), which ends the program with "Runtime error N:
// <explanation>" and exit code N, is declared with the run's other ends in
// program_end.h, which this header includes.

// Called on entry to a recursive routine: ends the program with runtime
// error 202 when the program's stack is nearly used up. The fills call it
// for every pixel, so it is one comparison here, against a limit that the
// program's thread sets (program.cpp).
inline void stackcheck() {
  if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < rc::g_stack_limit) [[unlikely]] rc::stack_overflow();
}

// The entry point each program defines; the platform calls it once the
// run's options are read, on a thread with a large stack.
void program_main();
