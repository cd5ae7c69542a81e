#include "platform/waits.h"

#include "platform/run.h"

// Neither call is traced: what the game says of its waits reaches only the
// host and its front end, so every trace stays as it was.
void DescribeWaits(const WaitTable& table) { mvk::TheRun().host.DescribeWaits(table); }

void SayWaiting(Wait wait) { mvk::TheRun().host.SayWaiting(wait); }
