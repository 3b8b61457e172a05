/*
 * Shows one chosen texture, texture page or mesh over the picture area, with OpenGL's fixed
 * pipeline. SetProduction rebuilds the target list and finds the shown target again by name;
 * Select picks from the list, and Show makes the pick current and has Upload copy its images into
 * GL textures. Draw then goes one of two ways: with images it draws flat quads, without images it
 * draws the target's mesh. Place is the one layout that drawing, the status line and the texel
 * under the mouse share, so that they agree.
 */
#include "preview/inspector.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "model/texture_page.h"
#include "render/timeline.h"

namespace vantoris::preview {

namespace {

constexpr int kGap = 8;        // between a page's layers
constexpr int kChecker = 8;    // checkerboard cell, window pixels

void Checkerboard(int x0, int y0, int size) {
  for (int y = 0; y < size; y += kChecker)
    for (int x = 0; x < size; x += kChecker) {
      const float grey = ((x / kChecker + y / kChecker) % 2) ? 0.6f : 0.4f;
      glColor4f(grey, grey, grey, 1);
      DrawRectangle(static_cast<float>(x0 + x), static_cast<float>(y0 + y), static_cast<float>(x0 + std::min(x + kChecker, size)),
           static_cast<float>(y0 + std::min(y + kChecker, size)));
    }
}

// Window pixels, y down, over [0, width) x [0, height) of the window; depth off.
void Begin2D(int width, int windowHeight) {
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom and top are given swapped, which puts y = 0 at the top of the window, as in SDL's mouse
  // coordinates. Each call needs its End2D, or the matrix stacks grow.
  glOrtho(0, width, windowHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void End2D() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

void Label(TextLine& line, const std::string& text, float x, float y) {
  line.Set(text);
  glColor4f(0, 0, 0, 0.8f);
  DrawRectangle(x - 4, y - 2, x + line.width() + 4, y + kLineHeight);
  glColor4f(1, 1, 1, 1);
  line.Draw(x, y);
}

}  // namespace

Inspector::~Inspector() {
  // Deleting textures needs a current GL context, so the inspector has to go before the context
  // does.
  if (!textures_.empty()) glDeleteTextures(static_cast<GLsizei>(textures_.size()), textures_.data());
}

void Inspector::SetProduction(const Production& production, const SourceIndex& index) {
  // The name is copied before targets_ is replaced, since the same index may mean another target
  // in the new list. With nothing shown, a name still waited for is carried on.
  const std::optional<std::string> showing = target() ? std::optional<std::string>(target()->name) : wanted_;
  // Only the pointer is kept, and images_ will point to its pixels, so the production must stay
  // alive while it is the one set here.
  production_ = &production;
  targets_ = InspectTargets(production, index);
  current_ = -1;
  if (showing) {
    const int found = FindInspectTarget(targets_, *showing, nullptr);
    if (found >= 0) Show(found);
    else wanted_ = showing;  // shown again once a version has it
  }
}

bool Inspector::Select(const std::string& wanted, std::string* why) {
  if (wanted == "off") {
    if (current_ >= 0) last_ = current_;
    current_ = -1;
    wanted_.reset();
    status_("inspect off");
    return true;
  }
  if (targets_.empty()) {
    if (why) *why = "the production has nothing to inspect";
    return false;
  }
  const int count = static_cast<int>(targets_.size());
  if (wanted == "next" || wanted == "previous") {
    // With the inspector off, stepping either way first brings back last_: for last_ = 3, "next"
    // starts from 2 and "previous" from 4, and both land on 3. The double modulo wraps below zero,
    // so with 5 targets a step back from 0 gives 4.
    const int from = current_ >= 0 ? current_ : last_ - (wanted == "next" ? 1 : -1);
    Show(((from + (wanted == "next" ? 1 : -1)) % count + count) % count);
    return true;
  }
  const int found = FindInspectTarget(targets_, wanted, why);
  // Returning before Show leaves the present target as it is when the name is unknown.
  if (found < 0) return false;
  Show(found);
  return true;
}

void Inspector::Show(int index) {
  current_ = index;
  last_ = index;
  wanted_.reset();
  // Has to come before Place below, which takes the number of cells from images_.
  Upload();
  const InspectTarget& t = targets_[index];
  if (const SceneObject* object = TargetObject(*production_, t)) {
    status_("inspecting " + t.name + ", " + std::to_string(object->vertexCount) + " vertices, " +
            std::to_string(object->faceCount) + " faces");
  } else {
    const Placement p = Place(areaWidth_, areaHeight_);
    char scale[16];
    std::snprintf(scale, sizeof scale, "%g", p.scale);
    status_("inspecting " + t.name + ", " + (t.kind == InspectTarget::kPage ? "4 layers of " : "") + "256 x 256, at " +
            std::to_string(p.x) + "," + std::to_string(p.y) + " scale " + scale);
  }
}

void Inspector::Upload() {
  // An object matches neither lookup below, so images_ stays empty, which Draw takes as the sign
  // to draw a mesh.
  images_.clear();
  if (const Texture* texture = TargetTexture(*production_, targets_[current_])) images_.push_back(texture->pixels);
  if (const TexturePage* page = TargetPage(*production_, targets_[current_]))
    for (int layer = 0; layer < kPageLayers; ++layer) images_.push_back(page->layers + layer * kLayerBytes);
  // Texture names are kept and only added to: going from one image to four makes three more, and
  // going back leaves them for later use.
  if (textures_.size() < images_.size()) {
    const size_t have = textures_.size();
    textures_.resize(images_.size());
    glGenTextures(static_cast<GLsizei>(images_.size() - have), textures_.data() + have);
  }
  glPushAttrib(GL_TEXTURE_BIT);
  // Pixel storage is client state, which glPushAttrib does not save, so it has its own push and
  // pop.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  for (size_t i = 0; i < images_.size(); ++i) {
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    // Nearest filtering shows texels as plain squares and needs no mipmaps, which the default
    // minifying filter would demand.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kPageSize, kPageSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, images_[i]);
  }
  glPopClientAttrib();
  glPopAttrib();
}

void Inspector::SetWireframe(bool on) {
  wireframe_ = on;
  status_(on ? "wireframe on" : "wireframe off");
}

void Inspector::SetNormals(bool on) {
  normals_ = on;
  status_(on ? "normals on" : "normals off");
}

Inspector::Placement Inspector::Place(int width, int areaHeight) const {
  Placement p;
  p.cells = images_.size() > 1 ? 2 : 1;
  // Four images of 256 with the gap take 520 each way. An area of 1280 by 1100 has room 1100, and
  // the integer division gives scale 2, so texels stay equal squares; x is then 120 and y 30. With
  // room 390 the grid does not fit and the scale becomes 0.75.
  const int size = p.cells * kPageSize + (p.cells - 1) * kGap;
  const int room = std::min(width, areaHeight);
  p.scale = room >= size ? static_cast<float>(room / size) : static_cast<float>(room) / size;
  p.x = static_cast<int>((width - size * p.scale) / 2);
  p.y = std::max(0, static_cast<int>((areaHeight - size * p.scale) / 2));
  return p;
}

void Inspector::SetArea(int width, int height, int windowHeight) {
  // At least one pixel each way, so that the scale cannot become zero and ValueUnderMouse can
  // divide by it. The window is never lower than the area, which keeps the scissor's lower edge in
  // Draw from going negative.
  areaWidth_ = std::max(1, width);
  areaHeight_ = std::max(1, height);
  windowHeight_ = std::max(areaHeight_, windowHeight);
}

bool Inspector::HandleEvent(const SDL_Event& event) {
  const int areaHeight = areaHeight_;
  if (!active()) return false;
  const bool mesh = targets_[current_].kind == InspectTarget::kObject;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT || event.button.y >= areaHeight || !mesh) return false;
      orbiting_ = true;
      lastX_ = event.button.x;
      lastY_ = event.button.y;
      return true;
    case SDL_MOUSEBUTTONUP:
      if (!orbiting_) return false;
      orbiting_ = false;
      return true;
    case SDL_MOUSEMOTION:
      // Kept even without a drag, because ValueUnderMouse needs it; returning false then leaves
      // the event to others.
      mouseX_ = event.motion.x;
      mouseY_ = event.motion.y;
      if (!orbiting_) return false;
      yaw_ += 0.5f * static_cast<float>(event.motion.x - lastX_);
      pitch_ = std::clamp(pitch_ + 0.5f * static_cast<float>(event.motion.y - lastY_), -89.0f, 89.0f);
      lastX_ = event.motion.x;
      lastY_ = event.motion.y;
      return true;
    case SDL_KEYDOWN:
      if (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
      if (event.key.keysym.sym == SDLK_PAGEDOWN) return Select("next", nullptr);
      if (event.key.keysym.sym == SDLK_PAGEUP) return Select("previous", nullptr);
      if (mesh && event.key.keysym.sym == SDLK_w) return SetWireframe(!wireframe_), true;
      if (mesh && event.key.keysym.sym == SDLK_n) return SetNormals(!normals_), true;
      return false;
    default: return false;
  }
}

std::string Inspector::ValueUnderMouse(int width, int areaHeight) const {
  if (!mouseX_ || !mouseY_ || images_.empty()) return "";
  const Placement p = Place(width, areaHeight);
  // In texels of the grid: each cell is a layer and the gap after it.
  const float gx = (*mouseX_ - p.x) / p.scale, gy = (*mouseY_ - p.y) / p.scale;
  // Tested before the casts, which cut towards zero and would turn -0.5 into texel 0.
  if (gx < 0 || gy < 0) return "";
  // With images of 256 a cell is 264 wide. For a grid at 120,30 with scale 2, the mouse at 680,50
  // gives gx 280 and gy 10: cell 1 across and 0 down, so layer 1, texel 16,10. A texel number of
  // 256 or more lies in the gap and gives no text.
  const int cx = static_cast<int>(gx) / (kPageSize + kGap), cy = static_cast<int>(gy) / (kPageSize + kGap);
  const int sx = static_cast<int>(gx) % (kPageSize + kGap), sy = static_cast<int>(gy) % (kPageSize + kGap);
  const size_t layer = static_cast<size_t>(cy * p.cells + cx);
  if (cx >= p.cells || cy >= p.cells || sx >= kPageSize || sy >= kPageSize || layer >= images_.size()) return "";
  // Shown as the show draws it: across the screen is down the stored image.
  const uint8_t* texel = images_[layer] + (static_cast<size_t>(sx) * kPageSize + sy) * 4;
  std::string text = images_.size() > 1 ? "layer " + std::to_string(layer) + "  " : "";
  return text + "texel " + std::to_string(sx) + "," + std::to_string(sy) + ": " + std::to_string(texel[0]) + " " +
         std::to_string(texel[1]) + " " + std::to_string(texel[2]) + " " + std::to_string(texel[3]);
}

void Inspector::DrawImage(int width, int areaHeight, bool withLabels) {
  const Placement p = Place(width, areaHeight);
  const int size = static_cast<int>(kPageSize * p.scale), gap = static_cast<int>(kGap * p.scale);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  for (size_t i = 0; i < images_.size(); ++i) {
    // Two to a row, layers 0 and 1 above 2 and 3, the same order in which ValueUnderMouse counts
    // them.
    const int x0 = p.x + static_cast<int>(i % 2) * (size + gap);
    const int y0 = p.y + static_cast<int>(i / 2) * (size + gap);
    Checkerboard(x0, y0, size);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, textures_[i]);
    // Replacing ignores the current colour, which the checkerboard has just set, so the texel's
    // own colour and alpha are what is blended over it.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const float x1 = static_cast<float>(x0 + size), y1 = static_cast<float>(y0 + size);
    glBegin(GL_QUADS);  // the show's orientation: s runs down the screen, t across it
    glTexCoord2f(0, 0);
    glVertex2f(static_cast<float>(x0), static_cast<float>(y0));
    glTexCoord2f(0, 1);
    glVertex2f(x1, static_cast<float>(y0));
    glTexCoord2f(1, 1);
    glVertex2f(x1, y1);
    glTexCoord2f(1, 0);
    glVertex2f(static_cast<float>(x0), y1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
  }
  if (withLabels) {
    const std::string value = ValueUnderMouse(width, areaHeight);
    if (!value.empty()) Label(value_, value, 8, static_cast<float>(areaHeight - kLineHeight - 4));
  }
}

void Inspector::DrawMesh(int width, int areaHeight) {
  const SceneObject* object = TargetObject(*production_, targets_[current_]);
  if (!object || object->vertexCount <= 0) return;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int i = 0; i < object->vertexCount; ++i) {
    const Vec3& p = object->vertices[i].position;
    const float xyz[3] = {p.x, p.y, p.z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], xyz[k]);
      hi[k] = std::max(hi[k], xyz[k]);
    }
  }
  float radius = 0;
  for (int k = 0; k < 3; ++k) radius = std::max(radius, (hi[k] - lo[k]) / 2);
  // For a box 2 units wide each way this gives 1.8, with the eye 4.68 from the centre and clip
  // planes at 0.09 and 18. The floor keeps the near plane above zero when the vertices all
  // coincide.
  radius = std::max(radius * 1.8f, 1e-3f);

  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(40, static_cast<double>(width) / std::max(1, areaHeight), radius * 0.05, radius * 10);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  // These act on the vertices from the last to the first: the box's centre moves to the origin,
  // then yaw, then pitch, then the shift away from the eye. Pitch therefore tips the mesh about
  // the screen's horizontal axis at whatever yaw.
  glTranslatef(0, 0, -radius * 2.6f);
  glRotatef(pitch_, 1, 0, 0);
  glRotatef(yaw_, 0, 1, 0);
  glTranslatef(-(lo[0] + hi[0]) / 2, -(lo[1] + hi[1]) / 2, -(lo[2] + hi[2]) / 2);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Depth writes must be on for the clear to take effect; the scissor set in Draw limits it to the
  // picture area.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  glEnable(GL_NORMALIZE);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  const float lightAmbient[4] = {0.25f, 0.25f, 0.25f, 1}, lightDiffuse[4] = {0.8f, 0.8f, 0.8f, 1};
  glLightfv(GL_LIGHT0, GL_AMBIENT, lightAmbient);
  glLightfv(GL_LIGHT0, GL_DIFFUSE, lightDiffuse);
  // Pushes the filled faces slightly back, so that wireframe lines drawn over them later pass the
  // GL_LESS test.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1, 1);
  auto triangles = [&](bool lit) {
    glBegin(GL_TRIANGLES);
    for (int f = 0; f < object->faceCount; ++f) {
      const MeshFace& face = object->faces[f];
      for (int c = 0; c < 3; ++c) {
        const MeshVertex& v = object->vertices[face.vertexIndex[c]];
        if (lit) {
          // Shading 2 takes each vertex's own normal, so light varies across the face; other
          // values use the face's single normal.
          const Vec3& n = face.shading == 2 ? v.normal : face.normal;
          glNormal3f(n.x, n.y, n.z);
        }
        glVertex3f(v.position.x, v.position.y, v.position.z);
      }
    }
    glEnd();
  };
  glColor4f(0.7f, 0.7f, 0.75f, 1);
  // While lighting is on, glColor has an effect only through colour material.
  glEnable(GL_COLOR_MATERIAL);
  triangles(true);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glDisable(GL_LIGHTING);
  if (wireframe_) {
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glColor4f(1, 1, 1, 1);
    triangles(false);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  }
  if (normals_) {
    glColor4f(1, 0.85f, 0.2f, 1);
    glBegin(GL_LINES);
    const float length = radius * 0.12f;
    for (int f = 0; f < object->faceCount; ++f) {
      const MeshFace& face = object->faces[f];
      Vec3 centre = {0, 0, 0};
      for (int c = 0; c < 3; ++c) {
        const Vec3& p = object->vertices[face.vertexIndex[c]].position;
        centre = {centre.x + p.x / 3, centre.y + p.y / 3, centre.z + p.z / 3};
      }
      const Vec3& normal = face.normal;
      const float n = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
      // A normal of no length has no direction to draw, and the division below would be by zero.
      if (n <= 0) continue;
      glVertex3f(centre.x, centre.y, centre.z);
      glVertex3f(centre.x + normal.x / n * length, centre.y + normal.y / n * length, centre.z + normal.z / n * length);
    }
    glEnd();
  }
  // The matrix stacks are not among the state glPopAttrib restores, so they are popped here.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}

void Inspector::Draw(bool withLabels) {
  const int width = areaWidth_, areaHeight = areaHeight_;
  if (!active() || !production_) return;
  const int windowHeight = windowHeight_;
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glViewport(0, 0, width, windowHeight);
  for (GLenum cap : {GL_DEPTH_TEST, GL_LIGHTING, GL_FOG, GL_CULL_FACE, GL_ALPHA_TEST, GL_TEXTURE_GEN_S,
                     GL_TEXTURE_GEN_T, GL_TEXTURE_2D, GL_SCISSOR_TEST, GL_BLEND})
    glDisable(cap);
  Begin2D(width, windowHeight);
  glColor4f(0, 0, 0, 1);
  DrawRectangle(0, 0, static_cast<float>(width), static_cast<float>(areaHeight));
  if (!images_.empty()) DrawImage(width, areaHeight, withLabels);
  End2D();
  if (images_.empty()) {
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom, while the area is at the top of the window: with a window 720
    // high and an area of 600, the lower edge is at 120.
    glScissor(0, windowHeight - areaHeight, width, areaHeight);
    glViewport(0, windowHeight - areaHeight, width, areaHeight);
    DrawMesh(width, areaHeight);
    // Back to the whole window, which the coordinates set by Begin2D span.
    glViewport(0, 0, width, windowHeight);
    glDisable(GL_SCISSOR_TEST);
    if (withLabels) {
      const SceneObject* object = TargetObject(*production_, targets_[current_]);
      Begin2D(width, windowHeight);
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      if (object)
        Label(label_, targets_[current_].name + "  " + std::to_string(object->vertexCount) + " vertices  " +
                          std::to_string(object->faceCount) + " faces", 8, 6);
      End2D();
    }
  }
  glPopAttrib();
}

}  // namespace vantoris::preview
