// The menu in 40-column colour text, its two options, the points of both
// sides, and each game's start and result.
#include "menu/menu.h"

#include <cstdint>
#include <string>

#include "game/moves.h"
#include "board/state.h"
#include "menu/waits.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/waits.h"
#include "pictures-and-sounds/layout.h"
#include "pictures-and-sounds/picture.h"
#include "pictures-and-sounds/sound.h"

namespace {

constexpr int16_t ChoicePlay = 1;
constexpr int16_t ChoiceQuit = 2;
constexpr uint8_t LineFeed = 10;

// Texts in code page 437: 0x86 is å, 0x94 is ö.
const std::string StrategyTexts[2] = {"f\x94rsvar.", "anfall."};
const std::string ChoiceTexts[3] = {"", "spela MORVIKANTA.", "sluta MORVIKANTA."};
const std::string MakersNotice = "Gjort av MORVIKANTA-laget 2026.";

int16_t ProgramScore;
int16_t PlayerScore;
int16_t PlayChoice;
uint8_t MenuKey;

void EnterMenu() {
  SetTextMode(1);
  SetTextBackground(Blue);
  SetTextForeground(Yellow);
  ClearTextScreen();
}

// Drawn over itself after every key: the trailing spaces wipe what a longer
// earlier word left behind.
void DrawMenu() {
  MoveCursor(1, MenuTitleRow);
  ConsoleWrite("             MORVIKANTA");
  ConsoleEndLine();
  ConsoleWriteChar(LineFeed);
  ConsoleEndLine();
  ConsoleWrite("1 - Programmet spelar p\x86 ");
  ConsoleWrite(StrategyTexts[StrategyMode]);
  ConsoleWrite("    ");
  ConsoleEndLine();
  ConsoleEndLine();
  ConsoleWrite("2 - Jag vill ");
  ConsoleWrite(ChoiceTexts[PlayChoice]);
  ConsoleWrite("      ");
  ConsoleEndLine();
  ConsoleEndLine();
  ConsoleWrite("->");
  MoveCursor(1, 15);
  ConsoleWrite("PROGRAM <=> SPELARE");
  MoveCursor(1, 16);
  ConsoleWrite("   ");
  ConsoleWriteInteger(ProgramScore, 1);
  ConsoleWrite("           ");
  ConsoleWriteInteger(PlayerScore, 1);
  MoveCursor(2, 20);
  ConsoleWrite(MakersNotice);
  MoveCursor(MenuArrowColumn, MenuArrowRow);
  SayWaiting(Wait::Menu);
  MenuKey = GetKey();
}

void ShowResult() {
  SetColor(Black);
  OutTextXY(StatusLineX, StatusLineY, EraseText(StatusEraseLength));
  SetColor(GameStatus);  // the outcome is its own colour: Blue, Red, Magenta
  if (GameStatus == StatusDraw) {
    OutTextXY(StatusLineX, StatusLineY, "HA! Ingen vann!");
  } else if (GameStatus == StatusProgramWon) {
    OutTextXY(StatusLineX, StatusLineY, "Jag vann Hurra!");
  } else {
    OutTextXY(StatusLineX, PlayerWonY, "Du vann, ren tur!!");
  }
  if (GameStatus == StatusProgramWon) ProgramScore = static_cast<int16_t>(ProgramScore + 2);
  if (GameStatus == StatusPlayerWon) PlayerScore = static_cast<int16_t>(PlayerScore + 2);
  if (GameStatus == StatusDraw) {
    ProgramScore = static_cast<int16_t>(ProgramScore + 1);
    PlayerScore = static_cast<int16_t>(PlayerScore + 1);
  }
}

void PlayOneGame() {
  SayWaiting(Wait::Think);
  StartNewGame();
  DrawBoard();
  PlayGame();
  ShowResult();
  SayWaiting(Wait::AfterGame);
  PlayVictoryTune();
  ConsoleReadLine();  // the wait ends with Enter
}

}  // namespace

void RunMenu() {
  InitRuntimeServices();
  InitGraphicsService();
  InitConsoleService();
  DescribeWaits(GameWaits());
  // The graphics mode handed to InitGraph (and traced) starts as a fresh
  // process has it, also when a watched recording runs the game again.
  GraphMode = 0;
  ProgramScore = 0;
  PlayerScore = 0;
  StrategyMode = Defence;
  PlayChoice = ChoicePlay;

  for (;;) {
    EnterMenu();
    for (;;) {
      DrawMenu();
      if (MenuKey == '1') StrategyMode = StrategyMode == Attack ? Defence : Attack;
      if (MenuKey == '2') PlayChoice = PlayChoice == ChoicePlay ? ChoiceQuit : ChoicePlay;
      if (MenuKey == EnterKey) break;
    }
    if (PlayChoice == ChoiceQuit) {
      SetTextMode(2);
      ExitProgram(1);  // quitting is the only normal end, and its status is 1
    }
    PlayOneGame();
  }
}
