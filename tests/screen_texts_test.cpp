// The texts on the screen now, as the services tell them, in-process on a
// headless session: what a view gives the English of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "screen.h"
#include "support/session_fixture.h"

namespace rc::test {
namespace {

using Texts = std::vector<std::string>;

class ScreenTextsTest : public ::testing::Test {
 protected:
  // The console's echo stays out of the test log.
  void SetUp() override { ::testing::internal::CaptureStdout(); }
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }

  // The texts shown now, read as a view reads them.
  Texts shown() {
    uint64_t version = 0;
    Texts texts;
    run_.session().watchers().texts().latest(version, texts);
    return texts;
  }

  void start_graphics(int16_t mode) {
    int16_t driver = VGA;
    initgraph(driver, mode, "");
  }

  HeadlessRun run_;
};

// The text screen: each text once, without the line ends around it, until cleartext.
TEST_F(ScreenTextsTest, TextScreenKeepsItsTextsUntilCleared) {
  writeline("Введите угол поворота в градусах");
  writetext("\nНажмите клавишу  ");
  writeline("Введите угол поворота в градусах");
  writeline();
  EXPECT_EQ(shown(), (Texts{"Введите угол поворота в градусах", "Нажмите клавишу"}));
  cleartext();
  EXPECT_EQ(shown(), Texts{});
}

// Texts drawn on the page and console text over it stand together until
// cleardevice; a mode switch starts blank either way.
TEST_F(ScreenTextsTest, PictureTextsGoWithCleardeviceAndModeSwitches) {
  writeline("Хотите еще раз увидеть(y/n)");
  start_graphics(VGAHI);
  EXPECT_EQ(shown(), Texts{});
  outtextxy(50, 400, "Рисуем фигуру");
  writetext("Нажмите клавишу");
  EXPECT_EQ(shown(), (Texts{"Нажмите клавишу", "Рисуем фигуру"})) << "the console's first line stands higher";
  cleardevice();
  EXPECT_EQ(shown(), Texts{});
  outtext("Перенос");
  closegraph();
  EXPECT_EQ(shown(), Texts{});
}

// With two pages, a text counts where it was drawn: drawn on the hidden
// page it shows once that page does, and clearing the other page leaves it.
TEST_F(ScreenTextsTest, TextsBelongToTheirPage) {
  start_graphics(VGAMED);
  setactivepage(1);
  outtext("НАЖМИТЕ ENTER");
  EXPECT_EQ(shown(), Texts{});
  setvisualpage(1);
  EXPECT_EQ(shown(), Texts{"НАЖМИТЕ ENTER"});
  setactivepage(0);
  cleardevice();
  EXPECT_EQ(shown(), Texts{"НАЖМИТЕ ENTER"});
  setactivepage(1);
  cleardevice();
  EXPECT_EQ(shown(), Texts{});
}

// The console's lines over the picture scroll up with it: a prompt
// scrolled off the top is gone, one written again lower down stays, and
// the texts stand in their order on the screen, the console's among the
// page's own.
TEST_F(ScreenTextsTest, ScrolledOffTheTopTheyAreGone) {
  constexpr int kRows = 480 / 16;  // the console's rows over the high mode
  start_graphics(VGAHI);
  outtextxy(50, 400, "Рисуем фигуру");
  writeline("Введите число ребер");
  writeline("Нажмите клавишу");
  for (int row = 2; row < kRows - 1; ++row) writeline("Введите x1");
  EXPECT_EQ(shown(), (Texts{"Введите число ребер", "Нажмите клавишу", "Введите x1", "Рисуем фигуру"}));
  writeline("Введите x1");
  writeline("Нажмите клавишу");
  EXPECT_EQ(shown(), (Texts{"Введите x1", "Рисуем фигуру", "Нажмите клавишу"}))
      << "the first line scrolled off, the second too, then written again at the bottom";
}

// A view polls: unchanged texts are not handed over again.
TEST_F(ScreenTextsTest, HandsOverOnlyChanges) {
  ScreenTexts& texts = run_.session().watchers().texts();
  uint64_t version = 0;
  Texts read;
  writeline("Перемещение прямой");
  ASSERT_TRUE(texts.latest(version, read));
  EXPECT_FALSE(texts.latest(version, read));
  writeline("Перемещение прямой");
  EXPECT_FALSE(texts.latest(version, read));
  writeline("Масштабирование");
  EXPECT_TRUE(texts.latest(version, read));
  EXPECT_EQ(read, (Texts{"Перемещение прямой", "Масштабирование"}));
}

}  // namespace
}  // namespace rc::test
