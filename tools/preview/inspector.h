// The preview's inspector: one texture, texture page or object's mesh alone, drawn in the
// window's own pass in place of the show's picture (the show plays on underneath, unchanged).
//   texture   the texture full-size at a whole-number scale, oriented as a full-window rectangle
//             shows it (the generator's images are stored transposed); the bytes under the mouse
//   page      its four layers in a 2 x 2 grid, alpha over a checkerboard; the bytes under the mouse
//   object    the finished mesh in its own space, centred and lit from the viewer, with its edges
//             drawn (W toggles them) and its normals (N); the left mouse button orbits it; the
//             vertex and face counts
// The target is chosen by name (inspect_targets.h) and found again by name after every reload.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "preview/inspect_targets.h"
#include "preview/overlay.h"

namespace vantoris::preview {

class Inspector {
 public:
  using StatusSink = std::function<void(const std::string&)>;
  explicit Inspector(StatusSink status) : status_(std::move(status)) {}
  ~Inspector();

  void SetProduction(const Production& production, const SourceIndex& index);
  // Shows the target `wanted` names, as written ("off" ends inspecting, "next" and "previous" step); false with
  // the reason when there is none such.
  bool Select(const std::string& wanted, std::string* why);
  bool active() const { return current_ >= 0; }
  void SetWireframe(bool on);
  void SetNormals(bool on);
  // "wireframe" or "normals": toggles it.
  void HandleCommand(const std::string& verb) { verb == "wireframe" ? SetWireframe(!wireframe_) : SetNormals(!normals_); }

  // The window pixels [0, width) x [0, height) the inspector covers (those above the strip) of a
  // window `windowHeight` pixels high.
  void SetArea(int width, int height, int windowHeight);
  // Window events while inspecting; true when taken.
  bool HandleEvent(const SDL_Event& event);
  void Draw(bool withLabels);

 private:
  struct Placement {
    int x = 0, y = 0, cells = 1;  // cells across (1 texture, 2 page layers)
    float scale = 1;              // whole numbers, or less than 1 where the area is too small
  };
  Placement Place(int width, int areaHeight) const;
  void Show(int index);
  void Upload();
  void DrawImage(int width, int areaHeight, bool withLabels);
  void DrawMesh(int width, int areaHeight);
  std::string ValueUnderMouse(int width, int areaHeight) const;
  const InspectTarget* target() const { return current_ >= 0 ? &targets_[current_] : nullptr; }

  StatusSink status_;
  const Production* production_ = nullptr;
  std::vector<InspectTarget> targets_;
  int current_ = -1, last_ = 0;
  std::optional<std::string> wanted_;  // a target the version playing lacks, shown once one has it
  std::vector<uint32_t> textures_;     // the uploaded images: one, or a page's four layers
  std::vector<const uint8_t*> images_;
  bool wireframe_ = true, normals_ = false;
  float yaw_ = 30, pitch_ = 20;
  bool orbiting_ = false;
  int lastX_ = 0, lastY_ = 0;
  std::optional<int> mouseX_, mouseY_;
  int areaWidth_ = 1, areaHeight_ = 1, windowHeight_ = 1;
  TextLine label_, value_;
};

}  // namespace vantoris::preview
