#include "tests/drawing_check.h"

#include <sstream>

#include "platform/driver/driversearch.h"
#include "platform/frontends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/machine/cp437.h"
#include "platform/run.h"
#include "platform/system.h"
#include "tests/reference_drawing.h"

namespace mvk::test {

namespace {

// A text as the trace quotes it ("..." in UTF-8, with \", \\ and \xHH), in
// code page 437.
std::string Unquoted(std::string_view quoted) {
  std::string text;
  Utf8Decoder decoder;
  for (size_t i = 1; i + 1 < quoted.size(); ++i) {
    if (quoted[i] == '\\' && quoted[i + 1] == 'x') {
      text += static_cast<char>(std::stoi(std::string(quoted.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else if (quoted[i] == '\\') {
      text += quoted[++i];
    } else if (char32_t c; decoder.Feed(static_cast<uint8_t>(quoted[i]), c) == Utf8Decoder::Step::Char) {
      text += static_cast<char>(UnicodeToCp437(c).value());
    }
  }
  return text;
}

std::string Difference(size_t line, const std::string& call, const std::vector<uint8_t>& drawn,
                       const std::vector<uint8_t>& plain) {
  size_t count = 0, first = 0;
  for (size_t i = drawn.size(); i-- > 0;) {
    if (drawn[i] != plain[i]) ++count, first = i;
  }
  std::ostringstream out;
  out << "after line " << line << " (" << call << "): " << count << " pixels differ, the first at ("
      << first % kScreenWidth << ", " << first / kScreenWidth << "): " << int{drawn[first]} << " drawn, "
      << int{plain[first]} << " by the plain drawing";
  return out.str();
}

}  // namespace

std::string FirstDrawingDifference(const std::vector<std::string>& trace, const std::vector<uint8_t>* lastScreen) {
  const auto driver = FindDriver({DriverFileIn("")});
  if (!driver) return "no graphics driver file in the current folder";
  ReferenceDrawing plain(driver->font);
  StartRunWith(MakeHeadlessFrontend({}, 0));
  InitGraphicsService();
  const std::vector<uint8_t>& drawn = TheRun().machine.pixels;
  for (size_t n = 0; n < trace.size(); ++n) {
    std::istringstream in(trace[n]);
    std::string call;
    in >> call;
    int a = 0, b = 0, c = 0, d = 0;
    if (call == "InitGraph") {
      // InitGraph driver mode "path" -> driver' mode'
      in >> a >> b;
      const size_t open = trace[n].find('"'), close = trace[n].rfind('"');
      std::istringstream result(trace[n].substr(close + 1));
      std::string arrow;
      result >> arrow >> c >> d;
      auto graphDriver = static_cast<int16_t>(a), graphMode = static_cast<int16_t>(b);
      InitGraph(graphDriver, graphMode, Unquoted(trace[n].substr(open, close + 1 - open)));
      if (graphDriver != c || graphMode != d) {
        return "line " + std::to_string(n + 1) + " (" + trace[n] + ") gave " + std::to_string(graphDriver) + " " +
               std::to_string(graphMode);
      }
      if (graphDriver == VGA) plain.OpenScreen();
    } else if (call == "SetGraphMode") {
      in >> a;
      SetGraphMode(static_cast<int16_t>(a));
      plain.OpenScreen();
    } else if (call == "SetColor") {
      in >> a;
      SetColor(static_cast<int16_t>(a));
      plain.SetColor(a);
    } else if (call == "Line") {
      in >> a >> b >> c >> d;
      Line(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c), static_cast<int16_t>(d));
      plain.Line(a, b, c, d);
    } else if (call == "Circle") {
      in >> a >> b >> c;
      Circle(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c));
      plain.Circle(a, b, c);
    } else if (call == "SetFillStyle") {
      in >> a >> b;
      SetFillStyle(static_cast<int16_t>(a), static_cast<int16_t>(b));
      plain.SetFillStyle(a, b);
    } else if (call == "FloodFill") {
      in >> a >> b >> c;
      FloodFill(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c));
      plain.FloodFill(a, b, c);
    } else if (call == "SetTextStyle") {
      in >> a >> b >> c;
      SetTextStyle(static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c));
      plain.SetTextStyle(c);
    } else if (call == "OutTextXY") {
      in >> a >> b;
      const std::string text = Unquoted(trace[n].substr(trace[n].find('"')));
      OutTextXY(static_cast<int16_t>(a), static_cast<int16_t>(b), text);
      plain.OutTextXY(a, b, text);
    } else {
      continue;  // no graphics call
    }
    if (drawn != plain.pixels) return Difference(n + 1, trace[n], drawn, plain.pixels);
  }
  if (lastScreen && drawn != *lastScreen) return "the last screen is not the one the run left";
  return "";
}

}  // namespace mvk::test
