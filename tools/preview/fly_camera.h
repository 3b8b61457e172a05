// The preview's fly camera: a free camera put in place of the production's in the scene view
// being shown, starting where the production's camera is. The mouse (left button held, in the
// picture) looks around, W A S D move, Q and E move down and up, - and = halve and double the
// speed; F leaves it, and the production's camera is back. C prints the view on standard output
// as a camera key of the source (`- {time: ..., eye: [...], target: [...], fov: ..., rollUnits: ...}`)
// and copies it to the clipboard where there is one. The view is held to the values the source
// can store (its realSize), so the key pasted into a camera path shows exactly this picture.
#pragma once

#include <SDL.h>

#include <functional>
#include <optional>
#include <string>

#include "model/production.h"
#include "model/track.h"

namespace vantoris::preview {

class FlyCamera {
 public:
  using StatusSink = std::function<void(const std::string&)>;
  explicit FlyCamera(StatusSink status);
  ~FlyCamera();
  FlyCamera(const FlyCamera&) = delete;
  FlyCamera& operator=(const FlyCamera&) = delete;

  // Takes the view of the camera of the scene view drawn last at timeline time `timeMs` (its
  // entry, -1 when no scene view is shown there), without flying yet.
  int Take(const Production& production, int timeMs, int realSize);
  // Flies from the view taken, in place of that entry's camera.
  void Start(int entry) { entry_ = entry; }
  void Stop();
  bool active() const { return entry_ >= 0; }
  // The timeline entry whose camera is replaced, and the camera to draw it with.
  int entry() const { return entry_; }
  AnimNode* camera() { return &node_; }

  // Moves by (forward, right, up) scene units and turns by degrees.
  void Move(float forward, float right, float up);
  void Turn(float yawDegrees, float pitchDegrees);
  // Keys held and mouse drags; true when taken.
  bool HandleEvent(const SDL_Event& event, int areaHeight);
  // Moves by the keys held over `seconds`.
  void Update(float seconds);
  // The current view as a source camera key (see above); also copied to the clipboard.
  std::string PrintKey();
  // A production was loaded: the camera keeps flying in its scene view when there is one.
  void SetProduction(const Production& production, int timeMs);

 private:
  void Apply();

  StatusSink status_;
  int entry_ = -1;
  int realSize_ = 4;
  int cameraTime_ = 0;  // the path's time at the clock where flying began
  float eye_[3] = {0, 0, -10};
  float yaw_ = 0, pitch_ = 0, distance_ = 10;
  float fov_ = 60, roll_ = 0;
  float speed_ = 2;  // scene units a second
  bool looking_ = false;
  int lastX_ = 0, lastY_ = 0;
  AnimNode node_{};
  Track tracks_[8];
  TrackKey keys_[8]{};
};

}  // namespace vantoris::preview
