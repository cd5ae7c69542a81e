#include "dist/icon/icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "platform/machine/machine.h"

namespace mvk {

namespace {

struct Point {
  double x, y;
};

// A convex polygon (its corners clockwise as the picture is seen) or, with
// no corners, a circle.
struct Shape {
  Rgb colour;
  std::vector<Point> corners;
  Point centre{};
  double radius = 0;
};

// The board's holes, the top row first: '.' a hole, 'b' a blue disc, 'r' a
// red one. The red four stand on a diagonal, as the game's own wins can.
const std::vector<std::string> kLargeBoard = {
    ".......",
    ".......",
    ".....r.",
    "....rb.",
    "...rbb.",
    ".brbbrr",
};
const std::vector<std::string> kSmallBoard = {
    "...r",
    "..rb",
    ".rbb",
    "rbbr",
};

// The game's own colours.
const Rgb kRim = kStandardPalette[6];     // brown
const Rgb kBoard = kStandardPalette[14];  // yellow
const Rgb kHole = kStandardPalette[0];    // black
const Rgb kBlue = kStandardPalette[1];
const Rgb kRed = kStandardPalette[4];

// The polygon with every side moved `by` inwards (outwards when negative),
// each corner where its two moved sides meet.
std::vector<Point> Inset(const std::vector<Point>& corners, double by) {
  const size_t n = corners.size();
  // Each side as the line a.x * x + a.y * y = c, (a.x, a.y) its outward unit normal.
  std::vector<std::array<double, 3>> lines;
  for (size_t i = 0; i < n; ++i) {
    const Point p = corners[i], q = corners[(i + 1) % n];
    const double dx = q.x - p.x, dy = q.y - p.y, length = std::hypot(dx, dy);
    const double ax = dy / length, ay = -dx / length;
    lines.push_back({ax, ay, ax * p.x + ay * p.y - by});
  }
  std::vector<Point> out;
  for (size_t i = 0; i < n; ++i) {
    const auto& [a1, b1, c1] = lines[(i + n - 1) % n];
    const auto& [a2, b2, c2] = lines[i];
    const double det = a1 * b2 - a2 * b1;
    out.push_back({(c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det});
  }
  return out;
}

std::vector<Shape> Shapes(int size) {
  const bool small = size < 48;
  const std::vector<std::string>& holes = small ? kSmallBoard : kLargeBoard;
  const double columns = static_cast<double>(holes[0].size()), rows = static_cast<double>(holes.size());
  const double s = size;
  // The rim and the clear space around the picture (none on a small one) in
  // whole pixels; the yellow beside the holes and the board's slant
  // (narrower at the top, as the game draws it; only where it is more than a
  // blur) in cells. The rim's straight sides lie on whole pixels and stay
  // sharp.
  const double rim = std::max(1.0, std::round(s / 48));
  const double edge = small ? 0.0 : std::round(s / 64);
  const double pad = 0.12, slant = size < 64 ? 0.0 : 0.2;
  const double cell = (s - 2 * edge - 2 * rim) / (columns + 2 * (pad + slant));
  const double gridLeft = (s - columns * cell) / 2;
  const double left = gridLeft - pad * cell, right = gridLeft + (columns + pad) * cell;
  const double rimHeight = std::round((rows + 2 * pad) * cell + 2 * rim);
  const double top = std::floor((s - rimHeight) / 2) + rim, bottom = top + rimHeight - 2 * rim;
  const double gridTop = (top + bottom - rows * cell) / 2;
  const std::vector<Point> board = {
      {left, top}, {right, top}, {right + slant * cell, bottom}, {left - slant * cell, bottom}};

  std::vector<Shape> shapes;
  shapes.push_back({kRim, Inset(board, -rim)});
  shapes.push_back({kBoard, board});
  for (size_t row = 0; row < holes.size(); ++row) {
    for (size_t column = 0; column < holes[row].size(); ++column) {
      const char c = holes[row][column];
      Shape disc{c == 'b' ? kBlue : c == 'r' ? kRed : kHole, {}};
      disc.centre = {gridLeft + (static_cast<double>(column) + 0.5) * cell,
                     gridTop + (static_cast<double>(row) + 0.5) * cell};
      disc.radius = 0.4 * cell;
      shapes.push_back(disc);
    }
  }
  return shapes;
}

// How much of the pixel whose middle is `p` the shape covers, from its
// signed distance: a straight edge through the middle covers half.
double Coverage(const Shape& shape, Point p) {
  double distance;  // negative inside
  if (shape.corners.empty()) {
    distance = std::hypot(p.x - shape.centre.x, p.y - shape.centre.y) - shape.radius;
  } else {
    distance = -1e9;
    const size_t n = shape.corners.size();
    for (size_t i = 0; i < n; ++i) {
      const Point a = shape.corners[i], b = shape.corners[(i + 1) % n];
      const double dx = b.x - a.x, dy = b.y - a.y, length = std::hypot(dx, dy);
      distance = std::max(distance, ((p.x - a.x) * dy - (p.y - a.y) * dx) / length);
    }
  }
  return std::clamp(0.5 - distance, 0.0, 1.0);
}

}  // namespace

std::vector<uint8_t> DrawIcon(int size) {
  // Premultiplied red, green, blue and alpha, each shape laid over those before.
  std::vector<std::array<double, 4>> mix(static_cast<size_t>(size) * static_cast<size_t>(size));
  for (const Shape& shape : Shapes(size)) {
    // The pixels the shape may touch.
    double x0 = shape.centre.x - shape.radius, x1 = shape.centre.x + shape.radius;
    double y0 = shape.centre.y - shape.radius, y1 = shape.centre.y + shape.radius;
    if (!shape.corners.empty()) {
      x0 = y0 = size;
      x1 = y1 = 0;
      for (const Point& p : shape.corners) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
      }
    }
    const auto from = [](double v) { return std::max(0, static_cast<int>(std::floor(v)) - 1); };
    const auto to = [size](double v) { return std::min(size, static_cast<int>(std::ceil(v)) + 1); };
    for (int y = from(y0); y < to(y1); ++y) {
      for (int x = from(x0); x < to(x1); ++x) {
        const double a = Coverage(shape, {x + 0.5, y + 0.5});
        if (a <= 0) continue;
        auto& m = mix[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
        const std::array<double, 4> over = {shape.colour.r * a, shape.colour.g * a, shape.colour.b * a, 255 * a};
        for (size_t k = 0; k < 4; ++k) m[k] = over[k] + m[k] * (1 - a);
      }
    }
  }
  std::vector<uint8_t> rgba;
  rgba.reserve(mix.size() * 4);
  for (const auto& m : mix) {
    const double alpha = m[3] / 255;
    for (size_t k = 0; k < 3; ++k) rgba.push_back(static_cast<uint8_t>(alpha > 0 ? std::lround(m[k] / alpha) : 0));
    rgba.push_back(static_cast<uint8_t>(std::lround(m[3])));
  }
  return rgba;
}

std::string IconSvg(int size) {
  std::ostringstream svg;
  svg << std::fixed << std::setprecision(2);
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
      << "\" viewBox=\"0 0 " << size << " " << size << "\">\n";
  for (const Shape& shape : Shapes(size)) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", shape.colour.r, shape.colour.g, shape.colour.b);
    if (shape.corners.empty()) {
      svg << "  <circle cx=\"" << shape.centre.x << "\" cy=\"" << shape.centre.y << "\" r=\"" << shape.radius;
    } else {
      svg << "  <polygon points=\"";
      for (size_t i = 0; i < shape.corners.size(); ++i) svg << (i ? " " : "") << shape.corners[i].x << "," << shape.corners[i].y;
    }
    svg << "\" fill=\"" << colour << "\"/>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

}  // namespace mvk
