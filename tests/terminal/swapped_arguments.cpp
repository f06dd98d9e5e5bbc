// Compiled by ctest, not built: every case but the first swaps two arguments
// of the output layer or the screen primitives, and must not compile.

#include "localscreen/local_console.h"
#include "screen/blocks.h"
#include "screen/video.h"
#include "terminal/output.h"

void Calls() {
#if SWAP_CASE == 0
  SendText(OnBlack, Yellow, Steady, "as written");
  GotoRowCol(Row{20}, Column{39});
  ScreenWrite(Column{2}, Row{24}, 0x70, "bar");
  DrawWindow(Column{1}, Row{24}, Column{80}, Row{25}, Black, OnLightGrey, FrameBlank);
  SetLocalCursor(Row{1}, Column{1});
#elif SWAP_CASE == 1
  SendText(Yellow, OnBlack, Steady, "foreground first");
#elif SWAP_CASE == 2
  SendLine(OnBlack, Steady, Yellow, "blink before foreground");
#elif SWAP_CASE == 3
  GotoRowCol(Column{39}, Row{20});
#elif SWAP_CASE == 4
  ScreenWrite(Row{24}, Column{2}, 0x70, "row first");
#elif SWAP_CASE == 5
  DrawWindow(Column{1}, Row{24}, Column{80}, Row{25}, OnLightGrey, Black, FrameBlank);
#elif SWAP_CASE == 6
  SetLocalCursor(Column{1}, Row{1});
#elif SWAP_CASE == 7
  SendText(0, 14, 0, "bare numbers");
#endif
}
