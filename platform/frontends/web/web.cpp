#include "platform/frontends/web/web.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/cp437.h"
#include "platform/machine/machine.h"
#include "platform/os/words.h"
#include "platform/speaker/speaker.h"
#include "platform/speaker/web.h"

// The page's side (page.js, reached as Module.page). Every call goes from the
// program to the page, while the program runs.

// Shows a screen image: `width` x `height` RGB bytes.
EM_JS(void, WebPageShow, (const uint8_t* rgb, int width, int height), {
  Module.page.show(HEAPU8.subarray(rgb, rgb + width * height * 3), width, height);
});

// The keys the page passes on, or the game's waits (a JSON text each, see
// DescribeKeysForPage and DescribeWaitsForPage): each given once.
EM_JS(void, WebPageDescribe, (const char* json), { Module.page.describe(JSON.parse(UTF8ToString(json))); });

// The name of the game's wait now ("Nothing" also once the run has ended):
// the page shows the keys that matter for it; whether the sound is on (1, 0;
// -1: the page plays none); what the host said of its own keys (UTF-8).
EM_JS(void, WebPageHint, (const char* wait, int sound, const char* said), {
  Module.page.hint(UTF8ToString(wait), sound, UTF8ToString(said));
});

// Moves up to `capacity` inputs that the page has queued into `out`, three
// numbers each (kind, a, b); returns how many.
EM_JS(int, WebPageTakeInput, (int32_t* out, int capacity), {
  var taken = Module.page.takeInput(capacity);
  for (var i = 0; i < taken.length; ++i) {
    HEAP32[(out >> 2) + 3 * i] = taken[i][0];
    HEAP32[(out >> 2) + 3 * i + 1] = taken[i][1];
    HEAP32[(out >> 2) + 3 * i + 2] = taken[i][2];
  }
  return taken.length;
});

// Sleeps until the page has input or `ms` have passed (no limit when
// negative); the browser runs meanwhile. `forKey`: the program waits for a
// key, with nothing left to do.
EM_ASYNC_JS(void, WebPageSleep, (double ms, int forKey), { await Module.page.sleep(ms, forKey != 0); });

// The local time of day in milliseconds since midnight.
EM_JS(double, WebPageTimeOfDay, (), {
  var d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 + d.getMilliseconds();
});

// The session's recording grew by `addedSize` bytes of UTF-8 lines, and
// would end with the `lastSize` bytes of `last` if the run ended now.
EM_JS(void, WebPageRecording, (const char* added, int addedSize, const char* last, int lastSize), {
  Module.page.recording(HEAPU8.slice(added, added + addedSize), HEAPU8.slice(last, last + lastSize));
});

// The words of the status row as they now stand (UTF-8; empty when none
// stand there): the page reads them out to a screen reader.
EM_JS(void, WebPageStatus, (const char* words), { Module.page.status(UTF8ToString(words)); });

// While a recording plays, the viewer's keys and where it stands (a JSON
// text, see DescribeWatchingForPage; empty: it no longer plays).
EM_JS(void, WebPageWatching, (const char* json), {
  var text = UTF8ToString(json);
  Module.page.watching(text ? JSON.parse(text) : null);
});

// A watched recording's state for the next run, which is a new instance of
// the program (see Frontend::KeepForNextRun); and the one the last run left
// (malloc'd UTF-8, or null).
EM_JS(void, WebPageKeep, (const char* state), { Module.page.keep(UTF8ToString(state)); });
EM_JS(char*, WebPageKept, (), {
  var state = Module.page.kept();
  if (state === null) return 0;
  var size = lengthBytesUTF8(state) + 1;
  var at = _malloc(size);
  stringToUTF8(state, at, size);
  return at;
});

// Tells the page's test hook which key reached the machine.
EM_JS(void, WebPageNoteKey, (int kind, int code), { Module.page.noteKey(kind, code); });

namespace mvk {

namespace {

// The kinds of input page.js queues.
enum InputKind : int32_t {
  kInputChar = 1,      // a key with a code of its own (Enter, Backspace, Tab, Escape): a = the code
  kInputTwoCode = 2,   // a key without a character: a = its scan code
  kInputBreak = 3,     // Ctrl-Break (or the page's break button)
  kInputTextByte = 4,  // a = one byte of a typed character's UTF-8
  kInputPoint = 5,     // a click or touch: a, b = the point on the screen image
  kInputScreenshot = 6,   // the page's button that saves the screen (the host's screenshot key)
  kInputSoundSwitch = 7,  // the sound's button, or Shift+F12 (the host's sound key)
};

// The words that stand in the status row under the board: the texts drawn in
// its left half below the column letters (whose move it is, the result),
// top to bottom, not the computer's figures on the right while it thinks.
std::string StatusWords(const Machine& m) {
  if (m.mode != VideoMode::Graphics) return {};
  constexpr int kBelowLetters = 368;
  // Top to bottom; those on one line in the order they were drawn.
  std::vector<const GraphicsText*> texts;
  for (const GraphicsText& t : m.graphicsTexts) {
    if (t.y < kBelowLetters || t.x >= kScreenWidth / 2) continue;
    const auto below = std::upper_bound(texts.begin(), texts.end(), t.y, [](int y, const GraphicsText* o) { return y < o->y; });
    texts.insert(below, &t);
  }
  std::string words;
  for (const GraphicsText* t : texts) {
    if (!words.empty()) words += ' ';
    for (const char c : t->text) AppendUtf8(words, Cp437ToUnicode(static_cast<uint8_t>(c)));
  }
  return words;
}

// Keys with a code of their own, and keys without a character (their PC
// scan codes), by the names the browser gives them, as the desktop window
// takes them. F11 and F12 stay the browser's (full screen, its tools).
struct NamedKey {
  std::string_view name;
  InputKind kind;
  uint8_t code;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", kInputChar, key::kEnter},  {"Backspace", kInputChar, key::kBackspace}, {"Tab", kInputChar, key::kTab},
    {"Escape", kInputChar, key::kEscape},          {"ArrowUp", kInputTwoCode, scan::kUp}, {"ArrowDown", kInputTwoCode, scan::kDown},
    {"ArrowLeft", kInputTwoCode, scan::kLeft}, {"ArrowRight", kInputTwoCode, scan::kRight},
    {"Home", kInputTwoCode, scan::kHome}, {"End", kInputTwoCode, scan::kEnd},
    {"PageUp", kInputTwoCode, scan::kPageUp}, {"PageDown", kInputTwoCode, scan::kPageDown},
    {"Insert", kInputTwoCode, scan::kInsert}, {"Delete", kInputTwoCode, scan::kDelete},
};

void AppendJson(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// What the page is told as the front end starts: {"keys": {name: [kind,
// code], ...}}, the keys it passes on as they are.
std::string DescribeKeysForPage() {
  std::string j = "{\"keys\":{";
  for (const NamedKey& k : kNamedKeys) {
    if (&k != kNamedKeys) j += ',';
    AppendJson(j, k.name);
    j += ":[" + std::to_string(k.kind) + "," + std::to_string(k.code) + "]";
  }
  for (int f = 1; f <= 10; ++f) {
    j += ",\"F" + std::to_string(f) + "\":[" + std::to_string(kInputTwoCode) + "," + std::to_string(scan::kF1 + f - 1) + "]";
  }
  return j + "}}";
}

// A description's keys as the page shows them: {"hints": [{"keys": [[word,
// code], ...], "does": words}, ...], "zoneIs": word, "keyWaiting": words},
// a code 0 pressing nothing, "zoneIs" there only for a wait with places to
// tap, and "keyWaiting" (what follows once a key it names is pressed but
// read only later) only where the wait says it.
void AppendDescription(std::string& j, const WaitDescription& d) {
  j += "{\"hints\":[";
  for (const KeyHint& h : d.hints) {
    if (&h != &d.hints.front()) j += ',';
    j += "{\"keys\":[";
    for (const KeyWord& k : h.keys) {
      if (&k != &h.keys.front()) j += ',';
      j += '[';
      AppendJson(j, k.word);
      j += "," + std::to_string(k.code) + "]";
    }
    j += "],\"does\":";
    AppendJson(j, h.does);
    j += '}';
  }
  j += ']';
  if (!d.zones.empty()) {
    j += ",\"zoneIs\":";
    AppendJson(j, d.zoneIs);
  }
  if (d.keyWaiting) {
    j += ",\"keyWaiting\":";
    AppendJson(j, d.keyWaiting);
  }
  j += '}';
}

// What the page is told when the game gives its table: {"waits": {wait:
// description, ...}}.
std::string DescribeWaitsForPage(const WaitTable& waits) {
  std::string j = "{\"waits\":{";
  for (const Wait wait : {Wait::Menu, Wait::Move, Wait::AfterGame, Wait::Think}) {
    if (wait != Wait::Menu) j += ',';
    AppendJson(j, WaitName(wait));
    j += ':';
    AppendDescription(j, Describe(waits, wait));
  }
  return j + "}}";
}

// While a recording plays: {"where": words, "keys": description}, the
// viewer's keys and where it stands; "" once it no longer plays.
std::string DescribeWatchingForPage(const Hint& hint) {
  if (hint.watching.empty()) return {};
  std::string j = "{\"where\":";
  AppendJson(j, hint.watching);
  j += ",\"keys\":";
  AppendDescription(j, *hint.keys);
  return j + "}";
}

// How far ahead of now a delay's samples are rendered at once; longer
// delays wake on the way.
constexpr int64_t kRenderAheadMs = 1000;
// How often a wait for a key wakes while a tone sounds, to render more.
constexpr int64_t kSoundSliceMs = 20;

class WebFrontend final : public Frontend {
 public:
  WebFrontend(Speaker& speaker, bool sound) : speaker_(speaker), sounds_(sound) {
    WebPageDescribe(DescribeKeysForPage().c_str());
    if (sound) speaker_.Attach(&sound_);
  }

  void Show(const Machine& m) override {
    if (std::string words = StatusWords(m); words != said_) {
      said_ = std::move(words);
      WebPageStatus(said_.c_str());
    }
    RgbImage image = RenderScreen(m);
    if (image.width == shown_.width && image.height == shown_.height && image.pixels == shown_.pixels) return;
    shown_ = std::move(image);
    static_assert(sizeof(Rgb) == 3);
    WebPageShow(reinterpret_cast<const uint8_t*>(shown_.pixels.data()), shown_.width, shown_.height);
  }

  // The page is told the game's table once, then which wait comes, the
  // sound's state and what the host said.
  void ShowHint(const Hint& hint) override {
    if (!described_) {
      WebPageDescribe(DescribeWaitsForPage(*hint.table).c_str());
      described_ = true;
    }
    if (const Hinted now{hint.wait, hint.soundOn ? (*hint.soundOn ? 1 : 0) : -1, hint.said}; now != hinted_) {
      hinted_ = now;
      WebPageHint(WaitName(hinted_.wait).data(), hinted_.sound, hinted_.said.c_str());
    }
    if (std::string watching = DescribeWatchingForPage(hint); watching != watching_) {
      watching_ = std::move(watching);
      WebPageWatching(watching_.c_str());
    }
  }

  void KeepForNextRun(const std::string& state) override {
    const int64_t now = Now();
    sound_.Pump(now, now);
    speaker_.Detach(&sound_);
    WebPageKeep(state.c_str());
  }

  std::optional<std::string> KeptFromLastRun() override {
    char* state = WebPageKept();
    if (!state) return std::nullopt;
    std::string kept = state;
    std::free(state);
    return kept;
  }

  bool Sounds() const override { return sounds_; }

  void Take(const Machine& m, KeyRead, std::vector<Input>& into) override {
    constexpr int kBatch = 32;
    int32_t items[3 * kBatch];
    int n;
    do {
      n = WebPageTakeInput(items, kBatch);
      for (int i = 0; i < n; ++i) TakeOne(m, items[3 * i], items[3 * i + 1], items[3 * i + 2], into);
    } while (n == kBatch);
    const int64_t now = Now();
    sound_.Pump(now, now);
  }

  void Wait(std::optional<int64_t> deadline) override {
    const int64_t now = Now();
    // The moments up to a delay's deadline are settled: the program does
    // nothing before it ends.
    const int64_t settled = deadline ? std::clamp(*deadline, now, now + kRenderAheadMs) : now;
    sound_.Pump(now, settled);
    // While it sounds, the wait ends where the rendered samples end (or a
    // slice from now, when they end now) to render more.
    std::optional<int64_t> wake = deadline;
    if (sound_.Playing()) {
      const int64_t more = settled > now ? settled : now + kSoundSliceMs;
      wake = deadline ? std::min(*deadline, more) : more;
    }
    WebPageSleep(wake ? static_cast<double>(std::max<int64_t>(0, *wake - now)) : -1.0, deadline ? 0 : 1);
  }

  int64_t Now() override { return static_cast<int64_t>(std::floor(emscripten_get_now())); }

  int64_t TimeOfDay() override {
    constexpr int64_t kDayMs = 24LL * 60 * 60 * 1000;
    return std::clamp(static_cast<int64_t>(WebPageTimeOfDay()), int64_t{0}, kDayMs - 1);
  }

  void Recorded(std::string_view added, std::string_view last) override {
    WebPageRecording(added.data(), static_cast<int>(added.size()), last.data(), static_cast<int>(last.size()));
  }

  void Close(const Machine& m) override {
    Show(m);
    const int64_t now = Now();
    sound_.Pump(now, now);
    speaker_.Detach(&sound_);
    WebPageHint(WaitName(::Wait::Nothing).data(), -1, "");
    WebPageWatching("");
  }

 private:
  void KeyReached(const KeyEvent& e) override { WebPageNoteKey(static_cast<int>(e.kind), e.code); }

  static void Post(const KeyEvent& e, std::vector<Input>& into) { into.push_back(Input::Of(e)); }

  void TakeOne(const Machine& m, int32_t kind, int32_t a, int32_t b, std::vector<Input>& into) {
    switch (kind) {
      case kInputChar:
        if (a >= 0 && a <= 255) Post(KeyEvent::Char(static_cast<uint8_t>(a)), into);
        break;
      case kInputTwoCode:
        if (a > 0 && a <= 255) Post(KeyEvent::Scan(static_cast<uint8_t>(a)), into);
        break;
      case kInputBreak: Post(KeyEvent::CtrlBreak(), into); break;
      case kInputScreenshot: into.push_back(Input::Own(Input::Kind::Screenshot)); break;
      case kInputSoundSwitch: into.push_back(Input::Own(Input::Kind::SoundSwitch)); break;
      case kInputTextByte:
        // A character without a code page 437 code has no key on the machine.
        if (const auto code = TypedCp437(utf8_, static_cast<uint8_t>(a))) Post(KeyEvent::Char(*code), into);
        break;
      case kInputPoint:
        // A point on the screen image, which the host turns into the key of
        // the game's place it falls on.
        if (shown_.width > 0 && shown_.height > 0) {
          into.push_back(Input::At(PointOnScreen(m, a, b, shown_.width, shown_.height)));
        }
        break;
      default: break;
    }
  }

  // What the page's bar shows of a hint.
  struct Hinted {
    ::Wait wait = ::Wait::Nothing;
    int sound = -1;
    std::string said;
    friend bool operator==(const Hinted&, const Hinted&) = default;
  };

  Speaker& speaker_;
  bool sounds_;
  PageSpeaker sound_;
  RgbImage shown_;
  std::string said_;  // the status row's words as the page last had them
  bool described_ = false;
  Hinted hinted_;        // as the page shows it
  std::string watching_;  // what the page shows of a recording that plays
  Utf8Decoder utf8_;
};

Result<std::unique_ptr<Frontend>> Make(const FrontendSettings& settings) {
  return std::unique_ptr<Frontend>(std::make_unique<WebFrontend>(settings.speaker, settings.sound.play));
}

bool PlaysByDefault() { return true; }

}  // namespace

const FrontendPart& WebPart() {
  static const FrontendPart part{
      "web",
      TrLater("      web              this web page: the screen on a canvas, keys and taps\n"
              "                       from the page, the speaker through Web Audio\n"),
      PlaysByDefault, Make};
  return part;
}

}  // namespace mvk
