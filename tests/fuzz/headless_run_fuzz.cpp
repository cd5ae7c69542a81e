// Whole headless runs driven by any bytes, read as key script items (keys,
// two-code keys, keys during the think, Ctrl-Break, waits): every run ends in
// one of the program's own ways within a bounded virtual time, and the same
// input gives the same trace.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/frontends/headless/headless.h"
#include "platform/run.h"
#include "pictures-and-sounds/picture.h"

namespace {

std::vector<mvk::KeyItem> gItems;

// The script is not text here: the items come straight from the bytes.
std::vector<mvk::KeyItem> ItemsFrom(const uint8_t* data, size_t size, int64_t& waits) {
  std::vector<mvk::KeyItem> items;
  waits = 0;
  // Mostly the keys that move a game on (menu keys, Enter, column letters).
  static const uint8_t kKeys[] = {'\r', '1', '2', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'A', 'D', 'G', 'x', 8, 27};
  for (size_t i = 0; i < size && items.size() < 400; ++i) {
    const uint8_t b = data[i];
    mvk::KeyItem item;
    switch (b >> 5) {
      case 0: case 1: case 2: case 3: item.key = mvk::KeyEvent::Char(kKeys[b & 15]); break;
      case 4: item.key = mvk::KeyEvent::Char(b & 31 ? static_cast<uint8_t>(b * 7) : 13); break;
      case 5: item.key = mvk::KeyEvent::Scan(static_cast<uint8_t>(b * 3)); break;
      case 6:
        item.key = mvk::KeyEvent::Char(kKeys[b & 15]);
        item.waitMs = (b & 16) ? 0 : int64_t{b & 15} * 137;
        break;
      default: item.key = (b & 31) == 31 ? mvk::KeyEvent::CtrlBreak() : mvk::KeyEvent::Char('\r'); break;
    }
    if (item.key == mvk::KeyEvent::Char(0)) item.key = mvk::KeyEvent::Char('0');
    waits += item.waitMs.value_or(0);
    items.push_back(item);
  }
  return items;
}

int64_t gEndedAt = 0;

// The headless front end, noting its clock as the run ends.
class Timed final : public mvk::Frontend {
 public:
  explicit Timed(std::unique_ptr<mvk::Frontend> inner) : inner_(std::move(inner)) {}
  void Show(const mvk::Machine& m) override { inner_->Show(m); }
  void Take(const mvk::Machine& m, mvk::KeyRead read, std::vector<mvk::Input>& into) override {
    inner_->Take(m, read, into);
  }
  void Wait(std::optional<int64_t> until) override { inner_->Wait(until); }
  int64_t Now() override { return inner_->Now(); }
  int64_t TimeOfDay() override { return inner_->TimeOfDay(); }
  void Close(const mvk::Machine& m) override {
    gEndedAt = inner_->Now();
    inner_->Close(m);
  }

 private:
  std::unique_ptr<mvk::Frontend> inner_;
};

mvk::Result<std::unique_ptr<mvk::Frontend>> MakeFromItems(const mvk::FrontendSettings&) {
  return std::unique_ptr<mvk::Frontend>(std::make_unique<Timed>(mvk::MakeHeadlessFrontend(gItems, 12 * 3600 * 1000)));
}

const mvk::FrontendPart kPart{"headless", "", nullptr, MakeFromItems};

struct Run {
  int status;
  std::string trace;
  int64_t endedAt;
};

Run RunOnce(const std::string& tracePath) {
  std::vector<std::string> args = {"morvikanta", "--frontend=headless", "--trace", tracePath};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // A fresh process starts with the graphics globals at zero.
  GraphDriver = 0;
  GraphMode = 0;
  const mvk::FrontendPart parts[] = {kPart};
  Run run;
  gEndedAt = 0;
  run.status = mvk::RunProgram(static_cast<int>(argv.size()), argv.data(), parts, RunMenu);
  run.endedAt = gEndedAt;
  std::ifstream in(tracePath, std::ios::binary);
  run.trace.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string tracePath = "/tmp/morvikanta-fuzz-" + std::to_string(getpid()) + ".trace";
  int64_t waits = 0;
  gItems = ItemsFrom(data, size, waits);
  const Run first = RunOnce(tracePath);
  // Quitting (1), Ctrl-Break or the end of the input (255).
  if (first.status != 1 && first.status != 255) std::abort();
  // Each item can hold the program for at most its wait, a game's delays
  // and a few passes of the tune.
  const int64_t bound = waits + static_cast<int64_t>(gItems.size() + 1) * 60'000;
  if (first.endedAt > bound) std::abort();
  const Run second = RunOnce(tracePath);
  if (second.status != first.status || second.trace != first.trace) std::abort();
  std::remove(tracePath.c_str());
  return 0;
}
