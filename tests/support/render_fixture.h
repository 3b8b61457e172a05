// Hand-built scenes and timelines for the renderer's tests and benchmark. A World owns every record
// it hands out; records point into it the way the loader's records point into a Production.
#pragma once

#include <GL/gl.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/scene.h"
#include "model/timeline_entry.h"
#include "model/track.h"
#include "math/matrix4.h"
#include "offline/headless_display.h"
#include "render/render_state.h"
#include "texgen/textures.h"

namespace vantoris::fixture {

// A headless context of the given size set up as the show's window leaves it, with a fresh
// RenderState whose capture slots exist.
struct GlWindow {
  std::unique_ptr<HeadlessDisplay> display;
  RenderState state;
  std::string error;

  GlWindow(int width, int height) {
    display = HeadlessDisplay::Create(width, height, &error);
    if (!display) return;
    state.screenWidth = width;
    state.screenHeight = height;
    for (uint8_t& flag : state.sceneAnimEnabled) flag = 1;
    glEnable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 0);
    CreateCaptureTextures(state.captureSlots);
    Clear();
  }
  bool ok() const { return display != nullptr; }
  // The state between frames: cleared, modelview identity, projection matrix current.
  void Clear() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
  }
  std::vector<uint8_t> Pixels() const { return display->ReadPixels(); }
  // RGBA of the pixel at column x, row y counted from the top.
  static const uint8_t* At(const std::vector<uint8_t>& pixels, int width, int x, int y) {
    return &pixels[(static_cast<size_t>(y) * width + x) * 4];
  }
};

// A 256 x 256 texture of one colour, or of a 32-texel checker of two colours.
inline GLuint MakeTexture(uint32_t rgbaA, uint32_t rgbaB = 0, bool checker = false) {
  std::vector<uint8_t> pixels(256 * 256 * 4);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      const uint32_t c = (checker && ((x / 32 + y / 32) & 1)) ? rgbaB : rgbaA;
      uint8_t* p = &pixels[(y * 256 + x) * 4];
      p[0] = c >> 24;
      p[1] = (c >> 16) & 0xFF;
      p[2] = (c >> 8) & 0xFF;
      p[3] = c & 0xFF;
    }
  }
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

struct World {
  static constexpr size_t kMaxObjects = 256;
  std::deque<Scene> scenes;
  std::deque<std::vector<SceneObject>> objectArrays;
  std::deque<std::vector<MeshVertex>> vertexArrays;
  std::deque<std::vector<MeshFace>> faceArrays;
  std::deque<AnimNode> cameras;
  std::deque<ObjectAnim> anims;
  std::deque<Track> tracks;
  std::deque<std::vector<TrackKey>> trackKeys;
  std::deque<TimelineEntry> entries;
  TimelineEntry* head = nullptr;

  // A track through (time, value) keys; two keys interpolate linearly, a single key holds.
  Track* MakeTrack(std::vector<std::pair<uint32_t, float>> keys) {
    std::vector<TrackKey>& stored = trackKeys.emplace_back(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      const float slope = keys.size() == 2 ? keys[1].second - keys[0].second : 0.0f;
      stored[i] = {keys[i].second, slope, slope, keys[i].first};
    }
    return &tracks.emplace_back(Track{static_cast<int>(keys.size()), stored.data()});
  }
  Track* Constant(float value) { return MakeTrack({{0, value}}); }

  Scene& AddScene(int id) {
    Scene& scene = scenes.emplace_back();
    scene = Scene{};
    scene.id = id;
    for (int slot = 0; slot < kLightSlots; ++slot)
      scene.lights[slot].glLight = slot < 7 ? GL_LIGHT0 + slot : 0;
    objectArrays.emplace_back();
    objectArrays.back().reserve(kMaxObjects);  // records are pointed at: never reallocate
    if (scenes.size() > 1) scenes[scenes.size() - 2].next = &scene;
    return scene;
  }

  // A white directional light shining from the camera's side (-z).
  static void AddFrontLight(Scene& scene, int slot = 0) {
    Light& light = scene.lights[slot];
    light.enabled = 1;
    const float diffuse[4] = {1, 1, 1, 0};
    const float position[4] = {0, 0, -1, 0};
    for (int k = 0; k < 4; ++k) {
      light.diffuse[k] = diffuse[k];
      light.position[k] = position[k];
    }
    light.spotCutoff = 180;
  }

  SceneObject& AddObject(Scene& scene, int id, int parentId, int type = 1) {
    size_t index = 0;
    while (&scenes[index] != &scene) ++index;
    std::vector<SceneObject>& objects = objectArrays[index];
    SceneObject& object = objects.emplace_back();
    object = SceneObject{};
    object.typeFlags = static_cast<uint32_t>(type);
    object.id = id;
    object.parentId = parentId;
    for (float& c : object.color) c = 1;
    object.texRepeat0 = object.texRepeat1 = 1;
    SetIdentity(object.localMatrix);
    SetObjectMatrix(object, object.localMatrix);
    scene.objects = objects.data();
    scene.objectCount = static_cast<int>(objects.size());
    scene.objectCapacity = static_cast<int>(objects.capacity());
    return object;
  }

  // An axis-aligned square in the z = 0 plane facing -z, of half-size h centred at (cx, cy), as
  // two flat-shaded triangles with texture coordinates over the whole square.
  struct Square {
    float cx, cy, h;
    float color[4];
    uint32_t texture = 0;
    uint32_t texture2 = 0;
  };
  void SetSquares(SceneObject& object, const std::vector<Square>& squares) {
    std::vector<MeshVertex>& vertices = vertexArrays.emplace_back();
    std::vector<MeshFace>& faces = faceArrays.emplace_back();
    for (const Square& sq : squares) {
      const int base = static_cast<int>(vertices.size());
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : corners) {
        MeshVertex v{};
        v.position = MakeVec3(sq.cx + c[0] * sq.h, sq.cy + c[1] * sq.h, 0);
        v.sourcePosition = v.transformed = v.position;
        v.normal = MakeVec3(0, 0, -1);
        v.u = (c[0] + 1) / 2;
        v.v = (c[1] + 1) / 2;
        vertices.push_back(v);
      }
      const int triangles[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& t : triangles) {
        MeshFace f{};
        for (int k = 0; k < 3; ++k) {
          f.vertexIndex[k] = base + t[k];
          f.uv[k] = {vertices[base + t[k]].u, vertices[base + t[k]].v};
          f.baseUV[k] = f.uv[k];
        }
        f.normal = MakeVec3(0, 0, -1);
        for (int k = 0; k < 4; ++k) f.color[k] = sq.color[k];
        f.shading = 1;
        f.texture = sq.texture;
        f.texture2 = sq.texture2;
        faces.push_back(f);
      }
    }
    object.vertices = vertices.data();
    object.vertexCount = object.vertexCapacity = static_cast<int>(vertices.size());
    object.faces = faces.data();
    object.faceCount = object.faceCapacity = static_cast<int>(faces.size());
  }

  // A cube of half-size h about the origin with outward normals, smooth or flat, each side's
  // texture coordinates spanning the texture.
  void SetCube(SceneObject& object, float h, const float color[4], int shading, uint32_t texture = 0,
               uint32_t texture2 = 0) {
    std::vector<MeshVertex>& vertices = vertexArrays.emplace_back();
    std::vector<MeshFace>& faces = faceArrays.emplace_back();
    const float sides[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : sides) {
      // Two axes across the side, chosen so that (a x b) = n.
      const Vec3 normal = MakeVec3(n[0], n[1], n[2]);
      const Vec3 a = n[0] != 0   ? MakeVec3(0, n[0], 0)
                     : n[1] != 0 ? MakeVec3(0, 0, n[1])
                                 : MakeVec3(n[2], 0, 0);
      const Vec3 b = CrossVec3(normal, a);
      const int base = static_cast<int>(vertices.size());
      const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (const auto& c : corners) {
        MeshVertex v{};
        v.position = ScaleVec3(AddVec3(AddVec3(normal, ScaleVec3(a, c[0])), ScaleVec3(b, c[1])), h);
        v.sourcePosition = v.transformed = v.position;
        v.normal = NormalizeVec3(v.position);
        v.u = (c[0] + 1) / 2;
        v.v = (c[1] + 1) / 2;
        vertices.push_back(v);
      }
      const int triangles[2][3] = {{0, 2, 1}, {0, 3, 2}};
      for (const auto& t : triangles) {
        MeshFace f{};
        for (int k = 0; k < 3; ++k) {
          f.vertexIndex[k] = base + t[k];
          f.uv[k] = {vertices[base + t[k]].u, vertices[base + t[k]].v};
          f.baseUV[k] = f.uv[k];
        }
        f.normal = ScaleVec3(normal, 2 * h * h);
        for (int k = 0; k < 4; ++k) f.color[k] = color[k];
        f.shading = shading;
        f.texture = texture;
        f.texture2 = texture2;
        faces.push_back(f);
      }
    }
    for (int k = 0; k < 4; ++k) object.color[k] = color[k];
    object.vertices = vertices.data();
    object.vertexCount = object.vertexCapacity = static_cast<int>(vertices.size());
    object.faces = faces.data();
    object.faceCount = object.faceCapacity = static_cast<int>(faces.size());
  }

  // Animation set `setId` for an object: constant position, axis, angle, scale and colour, or a
  // record without keys when `keyed` is false.
  ObjectAnim& AddAnim(SceneObject& object, int setId, Vec3 position, Vec3 axis, float angle,
                      Vec3 scale = {1, 1, 1}, const float* color = nullptr, bool keyed = true) {
    ObjectAnim& anim = anims.emplace_back();
    anim = ObjectAnim{};
    anim.setId = setId;
    const float values[14] = {position.x,
                              position.y,
                              position.z,
                              axis.x,
                              axis.y,
                              axis.z,
                              angle,
                              scale.x,
                              scale.y,
                              scale.z,
                              color ? color[0] : object.color[0],
                              color ? color[1] : object.color[1],
                              color ? color[2] : object.color[2],
                              color ? color[3] : object.color[3]};
    for (int k = 0; k < 14; ++k) anim.tracks[k] = keyed ? Constant(values[k]) : MakeTrack({});
    anim.next = object.anims;
    object.anims = &anim;
    return anim;
  }

  // An animation set whose position and angle move linearly from one key to another
  // over animation times 0 to 1000.
  ObjectAnim& AddMovingAnim(SceneObject& object, int setId, Vec3 from, Vec3 to, Vec3 axis, float angleFrom,
                            float angleTo) {
    ObjectAnim& anim = AddAnim(object, setId, from, axis, angleFrom);
    const float a[3] = {from.x, from.y, from.z}, b[3] = {to.x, to.y, to.z};
    for (int k = 0; k < 3; ++k) anim.tracks[k] = MakeTrack({{0, a[k]}, {1000, b[k]}});
    anim.tracks[6] = MakeTrack({{0, angleFrom}, {1000, angleTo}});
    return anim;
  }

  // A camera path holding one position, or one without keys.
  AnimNode& AddCamera(Scene& scene, int id, Vec3 eye, Vec3 target, float fov = 60, float roll = 0,
                      bool keyed = true) {
    AnimNode& camera = cameras.emplace_back();
    camera = AnimNode{};
    camera.id = id;
    camera.up[1] = -1;
    const float values[8] = {eye.x, eye.y, eye.z, target.x, target.y, target.z, fov, roll};
    for (int k = 0; k < 8; ++k) camera.tracks[k] = keyed ? Constant(values[k]) : MakeTrack({});
    camera.next = scene.animNodes;
    scene.animNodes = &camera;
    return camera;
  }

  // Appends an entry active over [start, end] with a constant rectangle (inclusive edges).
  TimelineEntry& AddEntry(int kind, int start, int end, TimelineRect rect = {0, 639, 0, 479}) {
    TimelineEntry& entry = entries.emplace_back();
    entry = TimelineEntry{};
    entry.kind = kind;
    entry.start = start;
    entry.end = end;
    entry.startRect = entry.endRect = rect;
    for (int k = 0; k < 4; ++k) entry.startColor[k] = entry.endColor[k] = 1;
    entry.blendSrc = GL_ONE;
    entry.blendDst = GL_ZERO;
    if (entries.size() > 1) entries[entries.size() - 2].next = &entry;
    head = &entries[0];
    return entry;
  }
  TimelineEntry& AddRect(int start, int end, TimelineRect rect, const float color[4]) {
    TimelineEntry& entry = AddEntry(kKindRectangle, start, end, rect);
    for (int k = 0; k < 4; ++k) entry.startColor[k] = entry.endColor[k] = color[k];
    return entry;
  }
};

}  // namespace vantoris::fixture
