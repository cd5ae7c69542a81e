// A front end for benchmarks that call the game's routines directly: keys
// never come and the input never ends, so the computer thinks undisturbed,
// and nothing is shown.
#pragma once

#include <memory>
#include <optional>

#include "platform/frontends/frontend.h"
#include "platform/run.h"
#include "platform/system.h"

namespace mvk::bench {

class QuietFrontend final : public Frontend {
 public:
  void Show(const Machine&) override {}
  void Take(const Machine&, KeyRead, std::vector<Input>&) override {}
  void Wait(std::optional<int64_t>) override {}
  int64_t Now() override { return 0; }
  int64_t TimeOfDay() override { return 0; }
  void Close(const Machine&) override {}
};

// A fresh platform on the quiet front end, its graphics and console ready.
inline void StartQuietPlatform() {
  StartRunWith(std::make_unique<QuietFrontend>());
  InitGraphicsService();
  InitConsoleService();
}

}  // namespace mvk::bench
