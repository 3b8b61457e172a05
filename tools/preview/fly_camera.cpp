/*
 * Keeps a free camera as an eye, a yaw, a pitch and a distance, and hands it out as a camera node.
 * Take copies the view of the scene view on top, and a separate Start makes it fly; mouse drags
 * and held keys then change it through Turn and Move. Those end in Apply, which rounds the view
 * into node_ and its tracks, and PrintKey prints from node_. An entry_ below zero means not
 * flying, and HandleEvent and Update then do nothing.
 */
#include "preview/fly_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "authoring/source_reader.h"
#include "preview/entry_names.h"

namespace vantoris::preview {

namespace {

constexpr float kDegrees = 3.14159265358979f / 180;
constexpr float kTurnPerPixel = 0.3f;

// The scene view drawn last at `timeMs` (the one on top), with a camera of its own.
int ShownSceneView(const Production& production, int timeMs) {
  const std::vector<const TimelineEntry*> entries = TimelineEntries(production);
  int found = -1;
  // The last match wins, as later entries are drawn over earlier ones. Both ends count: when one
  // entry ends and the next starts at 2000, time 2000 picks the one later in the list.
  for (size_t i = 0; i < entries.size(); ++i) {
    const TimelineEntry& e = *entries[i];
    if (e.kind == kKindSceneView && e.scene && e.camera && timeMs >= e.start && timeMs <= e.end)
      found = static_cast<int>(i);
  }
  return found;
}

// Nine significant digits are enough to read the same float back: 60 prints as 60 and 0.1f as
// 0.100000001.
std::string Number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

}  // namespace

FlyCamera::FlyCamera(StatusSink status) : status_(std::move(status)) {
  // Each track has a single key, for eye x, y, z, target x, y, z, fov and roll in that order.
  // node_ points into this object's own arrays, so a copy of the object would point into the wrong
  // one.
  for (int k = 0; k < 8; ++k) {
    tracks_[k].keyCount = 1;
    tracks_[k].keys = &keys_[k];
    node_.tracks[k] = &tracks_[k];
  }
  node_.up[1] = -1;
}

FlyCamera::~FlyCamera() {
  for (Track& track : tracks_) track.keys = nullptr;  // the keys are this object's own
}

int FlyCamera::Take(const Production& production, int timeMs, int realSize) {
  const int entry = ShownSceneView(production, timeMs);
  if (entry < 0) return -1;
  const TimelineEntry& e = *TimelineEntries(production)[entry];
  const AnimNode& camera = *e.camera;  // as last evaluated, for the frame on screen
  realSize_ = realSize;
  const int length = e.end - e.start;
  // For an entry from 1000 to 3000 with camera times 0 to 800, time 1500 gives progress 0.25 and
  // camera time 200. An entry of no length counts as being at its start.
  const float progress = length > 0 ? static_cast<float>(timeMs - e.start) / length : 0.0f;
  cameraTime_ = static_cast<int>(std::lround(e.cameraTimeFrom + (e.cameraTimeTo - e.cameraTimeFrom) * progress));
  float d[3];
  for (int k = 0; k < 3; ++k) {
    eye_[k] = camera.eye[k];
    d[k] = camera.target[k] - camera.eye[k];
  }
  // The floor keeps the division below defined when eye and target coincide, and the clamp there
  // keeps rounding from pushing the sine outside what asin accepts.
  distance_ = std::max(1e-3f, std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
  pitch_ = std::asin(std::clamp(-d[1] / distance_, -1.0f, 1.0f)) / kDegrees;
  yaw_ = std::atan2(d[0], d[2]) / kDegrees;
  fov_ = camera.fov;
  roll_ = camera.roll;
  Apply();
  return entry;
}

void FlyCamera::Stop() { entry_ = -1; }

void FlyCamera::SetProduction(const Production& production, int timeMs) {
  if (entry_ < 0) return;
  entry_ = ShownSceneView(production, timeMs);
}

void FlyCamera::Move(float forward, float right, float up) {
  const float y = yaw_ * kDegrees, p = pitch_ * kDegrees;
  const float d[3] = {std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y)};
  const float r[3] = {-std::cos(y), 0, std::sin(y)};
  for (int k = 0; k < 3; ++k) eye_[k] += d[k] * forward + r[k] * right;
  eye_[1] -= up;  // +y is down on screen
  Apply();
}

void FlyCamera::Turn(float yawDegrees, float pitchDegrees) {
  yaw_ = std::fmod(yaw_ + yawDegrees, 360.0f);
  // Stopping short of 90 degrees keeps the view direction from lining up with the up vector.
  pitch_ = std::clamp(pitch_ + pitchDegrees, -89.0f, 89.0f);
  Apply();
}

// The camera node as the source would store it: eye and target rounded to the stored reals, fov
// and roll whole.
void FlyCamera::Apply() {
  const float y = yaw_ * kDegrees, p = pitch_ * kDegrees;
  const float d[3] = {std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y)};
  // eye_ itself stays unrounded, so steps smaller than a stored real add up over the frames
  // instead of being rounded away each time.
  for (int k = 0; k < 3; ++k) {
    node_.eye[k] = RoundReal(eye_[k], realSize_);
    node_.target[k] = RoundReal(eye_[k] + d[k] * distance_, realSize_);
    keys_[k].value = node_.eye[k];
    keys_[3 + k].value = node_.target[k];
  }
  node_.fov = std::round(fov_);
  node_.roll = std::round(roll_);
  keys_[6].value = node_.fov;
  keys_[7].value = node_.roll;
}

bool FlyCamera::HandleEvent(const SDL_Event& event, int areaHeight) {
  if (entry_ < 0) return false;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (event.button.button != SDL_BUTTON_LEFT || event.button.y >= areaHeight) return false;
      looking_ = true;
      lastX_ = event.button.x;
      lastY_ = event.button.y;
      return true;
    case SDL_MOUSEBUTTONUP:
      if (!looking_) return false;
      looking_ = false;
      return true;
    case SDL_MOUSEMOTION:
      if (!looking_) return false;
      // Window y grows downwards, so it is negated: dragging down lowers the pitch, and the view
      // looks down.
      Turn(kTurnPerPixel * (event.motion.x - lastX_), -kTurnPerPixel * (event.motion.y - lastY_));
      lastX_ = event.motion.x;
      lastY_ = event.motion.y;
      return true;
    case SDL_KEYDOWN:
      if (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return false;
      switch (event.key.keysym.sym) {
        case SDLK_w: case SDLK_a: case SDLK_s: case SDLK_d: case SDLK_q: case SDLK_e: return true;  // held: Update
        case SDLK_EQUALS: case SDLK_PLUS: case SDLK_KP_PLUS:
          speed_ = std::min(speed_ * 2, 1024.0f);
          status_("fly speed " + Number(speed_));
          return true;
        case SDLK_MINUS: case SDLK_KP_MINUS:
          speed_ = std::max(speed_ / 2, 1.0f / 64);
          status_("fly speed " + Number(speed_));
          return true;
        default: return false;
      }
    default: return false;
  }
}

void FlyCamera::Update(float seconds) {
  if (entry_ < 0) return;
  const Uint8* held = SDL_GetKeyboardState(nullptr);
  if (SDL_GetModState() & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return;
  // A frame that took long counts as a quarter of a second at most: at speed 2 a held key then
  // moves the camera 0.5 units.
  const float step = speed_ * std::min(seconds, 0.25f);
  const float forward = (held[SDL_SCANCODE_W] ? 1.0f : 0) - (held[SDL_SCANCODE_S] ? 1.0f : 0);
  const float right = (held[SDL_SCANCODE_D] ? 1.0f : 0) - (held[SDL_SCANCODE_A] ? 1.0f : 0);
  const float up = (held[SDL_SCANCODE_E] ? 1.0f : 0) - (held[SDL_SCANCODE_Q] ? 1.0f : 0);
  if (forward != 0 || right != 0 || up != 0) Move(forward * step, right * step, up * step);
}

std::string FlyCamera::PrintKey() {
  const AnimNode& n = node_;
  const std::string key = "- {time: " + std::to_string(cameraTime_) + ", eye: [" + Number(n.eye[0]) + ", " +
                          Number(n.eye[1]) + ", " + Number(n.eye[2]) + "], target: [" + Number(n.target[0]) + ", " +
                          Number(n.target[1]) + ", " + Number(n.target[2]) + "], fov: " + Number(n.fov) +
                          ", rollUnits: " + Number(n.roll) + "}";
  std::printf("%s\n", key.c_str());
  std::fflush(stdout);
  const bool copied = SDL_SetClipboardText(key.c_str()) == 0;
  status_(copied ? "camera key printed and copied" : "camera key printed");
  return key;
}

}  // namespace vantoris::preview
