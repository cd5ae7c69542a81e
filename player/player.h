// The computer player: it scores the landing square of each column one move
// ahead and drops its disc on the first best one.
#pragma once

#include <cstdint>

// The score of the last square evaluated, 0 to 30000.
extern int16_t MoveScore;
// The two sums of the last evaluation: the program's prospects and the human's.
extern int32_t AttackScore;
extern int32_t DefenceScore;
// The step (1 to 3) of the half-line walk in progress, read by the run steps.
extern int16_t WalkStep;
// The probes made in the current move, 9 when it is done.
extern int16_t ProbeCount;

// One step of a run count along a half-line, for the program's discs and for
// the human's: the run doubles while the side's discs go on unbroken.
int16_t ProgramRunStep(int16_t run, int16_t column, int16_t row);
int16_t PlayerRunStep(int16_t run, int16_t column, int16_t row);

// Scores the landing square (column, row) into MoveScore, shows the best
// score and column found so far in this move, and drops a waiting key.
// Leaves the Board as it was and Red as the drawing colour.
void EvaluateMove(int16_t column, int16_t row, int16_t bestScoreSoFar, int16_t bestColumnSoFar);

// Makes the program's move, or sets GameStatus to StatusDraw when no column
// has room.
void ChooseProgramMove();
