// The turns of a game.
#pragma once

// Waits for the letter of a column with room (A to G, either case), drops the
// human's disc there and draws it in the current colour (Blue).
void ReadPlayerMove();

// Plays one game from the empty board until it is decided; GameStatus then
// holds StatusProgramWon, StatusPlayerWon or StatusDraw.
void PlayGame();
