// The message bar as drawn: red for a failed build's messages, amber for a good build's warnings,
// as tall as its wrapped lines, along the bottom of the window over the picture.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "offline/headless_display.h"
#include "preview/overlay.h"

namespace vantoris::preview {
namespace {

constexpr int kWidth = 320, kHeight = 240;

struct Bar {
  int top = kHeight;  // the first row of the bar (kHeight: none)
  uint8_t r = 0, g = 0, b = 0;  // its colour near the right edge, where no text is
};

Bar DrawAndFind(const OverlayContent& content) {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Overlay overlay;
  overlay.Draw(kWidth, kHeight, content);
  Bar bar;
  const std::vector<uint8_t> pixels = [] {
    std::vector<uint8_t> p(kWidth * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    return p;
  }();
  // glReadPixels gives the bottom row first.
  auto at = [&](int x, int yFromTop) { return &pixels[((kHeight - 1 - yFromTop) * kWidth + x) * 4]; };
  for (int y = kHeight - 1; y >= 0 && at(kWidth - 2, y)[0] + at(kWidth - 2, y)[1] > 0; --y) bar.top = y;
  const uint8_t* c = at(kWidth - 2, kHeight - 2);
  bar.r = c[0], bar.g = c[1], bar.b = c[2];
  return bar;
}

TEST(OverlayBar, ErrorsOnRedWarningsOnAmberEachAsTallAsItsLines) {
  std::string error;
  auto display = HeadlessDisplay::Create(kWidth, kHeight, &error);
  if (!display) GTEST_SKIP() << "no headless OpenGL: " << error;

  OverlayContent one;
  one.errors = {"show.yaml:3:16: error: unknown object type 'box'"};
  const Bar single = DrawAndFind(one);
  EXPECT_EQ(single.top, kHeight - kLineHeight - 8);
  EXPECT_GT(single.r, 100);
  EXPECT_LT(single.g, 20);

  // Two messages too long for one line each: four lines or more, still red.
  OverlayContent two;
  two.errors = {"show.yaml:3:16: error: unknown object type 'box' (one of cube, sphere, dodecahedron, cylinder)",
                "show.yaml:9:5: error: a timeline entry has an end or a duration, and this one has neither"};
  const Bar wrapped = DrawAndFind(two);
  EXPECT_LE(wrapped.top, kHeight - 4 * kLineHeight - 8);
  EXPECT_GT(wrapped.r, 100);

  OverlayContent warned;
  warned.warnings = {"show.yaml:12:7: warning: distort entry (twirl) of slot 2 starting 4:0: no capture"};
  const Bar amber = DrawAndFind(warned);
  EXPECT_LT(amber.top, kHeight);
  EXPECT_GT(amber.r, amber.g);
  EXPECT_GT(amber.g, amber.b + 30);

  // Errors win over warnings; nothing to say draws nothing.
  warned.errors = one.errors;
  EXPECT_LT(DrawAndFind(warned).g, 20);
  EXPECT_EQ(DrawAndFind(OverlayContent{}).top, kHeight);
}

}  // namespace
}  // namespace vantoris::preview
