// rasterfill's routines, for its tests to call on small fixtures; the
// program itself is rasterfill.cpp, read top-down.
#pragma once
#include <cstdint>

void GraphInit();
void FilledTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3, int16_t color);
void DrawTriangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x3, int16_t y3);
void Link4(int16_t x, int16_t y, int16_t BkCol, int16_t RegCol);
void Link8(int16_t x, int16_t y, int16_t BkCol, int16_t RegCol);
void DrawFigure();
void DrawBox();
void FillFigure(int16_t x, int16_t y, int16_t BndCol, int16_t RegCol);
