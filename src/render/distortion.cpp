#include "render/distortion.h"

#include <GL/gl.h>

#include <cmath>

namespace vantoris {

namespace {

constexpr double kPi = 3.141592654;
constexpr double kJitterScale = 6.103515625e-06;  // 0.2 / 32768: offsets in [-0.1, 0.1)
constexpr int kRandomMiddle = (CrtRandom::kMax + 1) / 2;  // centres the generator's 0 .. 32767
constexpr double kInset = 0.002;                  // keeps bilinear filtering inside the captured rectangle
constexpr double kRippleFrequency = 6.981317008888889;
constexpr double kTileAngleStep = 0.8726646261111112;

enum Effect {
  kWobble = 0,
  kRadialPull = 1,
  kPowerLens = 2,
  kJitter = 3,
  kTiles = 4,
  kTwirl = 6,
  kRipple = 7,
};

double SineSquared(double x) {
  const double s = std::sin(x);
  return s * s;
}

// sin²(a·π), formed the way the jitter effects always have.
double JitterStrength(double a) { return SineSquared(a * 3.6 * kTileAngleStep); }

// Polar angle of (u, v); for u = 0 the quotient is infinite and atan gives ±π/2.
double PolarAngle(double u, double v, double rho) { return rho > 0.01 ? std::atan(v / u) : 0.0; }

struct Window {
  double s0, t0, s1, t1;
  // A capture window has s0 < s1 and t0 > t1.
  void Clamp(double& s, double& t) const {
    if (s < s0) s = s0;
    if (s > s1) s = s1;
    if (t > t0) t = t0;
    if (t < t1) t = t1;
  }
};

TexCoord Node(const RenderState& state, int effect, double a, const Window& w, int c, int r) {
  const double X = c / 64.0, Y = r / 48.0;
  const double u = X - 0.5, v = Y - 0.5;
  const double rho = std::sqrt(u * u + v * v);
  const double sw = w.s1 - w.s0, th = w.t1 - w.t0;
  const double bs = w.s0 + sw * X, bt = w.t0 + th * Y;
  const double cs = (w.s0 + w.s1) / 2, ct = (w.t0 + w.t1) / 2;
  double s = bs, t = bt;
  switch (effect) {
    case kWobble:
    case kJitter: {
      // Moved by an offset, then kept inside the window.
      double ds, dt;
      if (effect == kWobble) {
        const double A = SineSquared(a * kPi / 2);
        ds = A * (0.05 * std::sin(2 * a + 20 * X + 15 * Y) + 0.05 * std::cos(2 * a + 10 * X + 25 * Y));
        dt = A * (0.05 * std::sin(2 * a + 28 * X + 15 * Y) + 0.05 * std::sin(2 * a + 18 * X + 25 * Y));
      } else {
        const double J = JitterStrength(a);
        ds = J * state.jitterTable[c][r][0];
        dt = J * state.jitterTable[c][r][1];
      }
      s = bs + ds;
      t = bt + dt;
      w.Clamp(s, t);
      break;
    }
    case kRadialPull:
    case kPowerLens: {
      // Moved towards or away from the window's centre by a factor.
      double f = 0;
      if (effect == kRadialPull)
        f = 1 - SineSquared(a * kPi) * std::pow(2 * rho, 3.5 * a);
      else if (2 * rho > 0.001)
        f = std::pow(2 * rho, 1 / (1 + 4 * SineSquared(a * kPi)) - 1);
      s = cs + (bs - cs) * f;
      t = ct + (bt - ct) * f;
      break;
    }
    case kTwirl:
    case kRipple: {
      // Moved in polar coordinates about the centre: turned (twirl) or along the radius (ripple).
      double theta = PolarAngle(u, v, rho), R = rho;
      if (effect == kTwirl) {
        if (u < 0) theta += kPi;
        if (rho < 0.5) theta -= 25 * SineSquared(a * kPi / 2) * (0.5 - rho) * (0.5 - rho);
      } else {
        if (u < 0) theta -= kPi;
        R = rho - 0.2 * SineSquared(a * kPi) * SineSquared(10 * rho + a * kRippleFrequency);
      }
      s = w.s0 + sw * (R * std::cos(theta) + 0.5);
      t = w.t0 + th * (R * std::sin(theta) + 0.5);
      break;
    }
    default:
      break;
  }
  return {static_cast<float>(s), static_cast<float>(t)};
}

double ClampPhase(float phase) {
  if (phase < 0) return 0;
  if (phase > 1) return 1;
  return phase;
}

Window Inset(float s0, float t0, float s1, float t1) {
  return {s0 + kInset, t0 - kInset, s1 - kInset, t1 + kInset};
}

// Corners of a cell in drawing order, as (column, row) steps from its top-left node.
constexpr int kCornerSteps[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// Cell (c, r) of the grid over the screen rectangle as one quad, its own glBegin/glEnd pair, with
// these texture coordinates at its corners.
void DrawCell(float x0, float y0, float x1, float y1, int c, int r, const TexCoord (&corners)[4]) {
  glBegin(GL_QUADS);
  for (int k = 0; k < 4; ++k) {
    glTexCoord2f(corners[k].s, corners[k].t);
    glVertex2d(x0 + (x1 - x0) * ((c + kCornerSteps[k][0]) / 64.0),
               y0 + (y1 - y0) * ((r + kCornerSteps[k][1]) / 48.0));
  }
  glEnd();
}

// Effect 4: every cell shows its own undistorted piece of the image, shifted by its jitter.
void DrawTiles(const RenderState& state, double a, float x0, float y0, float x1, float y1, float s0, float t0,
               float s1, float t1) {
  const double ds = (s1 - s0) / 64.0, dt = (t1 - t0) / 48.0;
  const Window w = Inset(s0, t0, s1, t1);
  const double J = JitterStrength(a);
  const double sw = w.s1 - w.s0, th = w.t1 - w.t0;
  for (int c = 0; c < kGridColumns; ++c) {
    for (int r = 0; r < kGridRows; ++r) {
      const float s = static_cast<float>(w.s0 + sw * (c / 64.0) + J * state.jitterTable[c][r][0]);
      const float t = static_cast<float>(w.t0 + th * (r / 48.0) + J * state.jitterTable[c][r][1]);
      const float sEnd = static_cast<float>(s + ds), tEnd = static_cast<float>(t + dt);
      DrawCell(x0, y0, x1, y1, c, r, {{s, t}, {sEnd, t}, {sEnd, tEnd}, {s, tEnd}});
    }
  }
}

}  // namespace

void BuildJitterTable(RenderState& state, CrtRandom& random, double xmin, double ymin, double xmax, double ymax) {
  for (int c = 0; c <= kGridColumns; ++c) {
    for (int r = 0; r <= kGridRows; ++r) {
      const double X = xmin + c * (1.0 / kGridColumns) * (xmax - xmin);
      const double Y = ymin + (ymax - ymin) * r * (1.0 / kGridRows);
      double dx = (random.Next() - kRandomMiddle) * kJitterScale;
      if (X + dx < xmin) dx = X - xmin;
      if (X + dx > xmax) dx = X - xmax;
      double dy = (random.Next() - kRandomMiddle) * kJitterScale;
      if (Y + dy < ymin) dy = Y - ymin;
      if (Y + dy > ymax) dy = Y - ymax;
      state.jitterTable[c][r][0] = dx;
      state.jitterTable[c][r][1] = dy;
    }
  }
}

bool FillDistortionGrid(const RenderState& state, int effect, float phase, float s0, float t0, float s1,
                        float t1, DistortionGrid& grid) {
  switch (effect) {
    case kWobble:
    case kRadialPull:
    case kPowerLens:
    case kJitter:
    case kTwirl:
    case kRipple:
      break;
    default:
      return false;
  }
  const double a = ClampPhase(phase);
  const Window w = Inset(s0, t0, s1, t1);
  for (int c = 0; c <= kGridColumns; ++c)
    for (int r = 0; r <= kGridRows; ++r) grid.node[c][r] = Node(state, effect, a, w, c, r);
  return true;
}

void DrawDistortion(const RenderState& state, int effect, float phase, float x0, float y0, float x1, float y1,
                    float s0, float t0, float s1, float t1) {
  if (effect == kTiles) {
    DrawTiles(state, ClampPhase(phase), x0, y0, x1, y1, s0, t0, s1, t1);
    return;
  }
  DistortionGrid grid;  // scratch of one call, on the stack: a frame allocates nothing
  if (FillDistortionGrid(state, effect, phase, s0, t0, s1, t1, grid)) DrawGrid(grid, x0, y0, x1, y1);
}

void DrawGrid(const DistortionGrid& grid, float x0, float y0, float x1, float y1) {
  for (int c = 0; c < kGridColumns; ++c) {
    for (int r = 0; r < kGridRows; ++r) {
      TexCoord corners[4];
      for (int k = 0; k < 4; ++k) corners[k] = grid.node[c + kCornerSteps[k][0]][r + kCornerSteps[k][1]];
      DrawCell(x0, y0, x1, y1, c, r, corners);
    }
  }
}

}  // namespace vantoris
