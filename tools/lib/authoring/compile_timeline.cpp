// The timeline: entries drawing textured rectangles, scene views, clears, captures, echoes and
// distortions over windows of show-clock time.
#include <algorithm>

#include "authoring/compile_sections.h"
#include "loader/production_format.h"

namespace vantoris {

namespace {

// The 10 ms step holding a time.
int StepOf(int ms) { return ms >= 0 ? ms / kTimeStepMs : -((-ms + kTimeStepMs - 1) / kTimeStepMs); }

// The caller puts a default in `out` first: a malformed list leaves it whole, and a single bad
// edge leaves just that edge at its default.
void Rect(CompileContext& c, const Node& n, StoredRect& out) {
  if (!n.IsSequence() || n.size() != 4) {
    c.r.Error(n, "a rectangle is [left, top, right, bottom] (edges inclusive, 640 x 480 units)");
    return;
  }
  int16_t* v[4] = {&out.left, &out.top, &out.right, &out.bottom};
  for (int i = 0; i < 4; ++i)
    if (auto x = c.r.Integer(n[i], -32768, 32767, "rectangle edge")) *v[i] = static_cast<int16_t>(*x);
}

void Blend(CompileContext& c, const Node& n, TimelineRecord& rec) {
  // A scalar is one of four named pairs; a two-item list gives the factors one by one. The caller
  // has already stored the pair for alpha, so a factor that fails to resolve keeps that default.
  if (n.IsScalar()) {
    const std::string& s = n.Scalar();
    if (s == "alpha") rec.blendSrc = 4, rec.blendDst = 5;
    else if (s == "add") rec.blendSrc = 4, rec.blendDst = 1;
    else if (s == "opaque") rec.blendSrc = 1, rec.blendDst = 0;
    else if (s == "multiply") rec.blendSrc = 8, rec.blendDst = 0;
    else c.r.Error(n, "unknown blend '" + s + "' (alpha, add, opaque, multiply, or [source, destination])");
    return;
  }
  if (!n.IsSequence() || n.size() != 2) {
    c.r.Error(n, "blend: is alpha, add, opaque, multiply, or [source, destination]");
    return;
  }
  if (auto v = c.Coded(n[0], kBlendNames, 255, "blend factor")) rec.blendSrc = static_cast<uint8_t>(*v);
  if (auto v = c.Coded(n[1], kBlendNames, 255, "blend factor")) rec.blendDst = static_cast<uint8_t>(*v);
}

// [from, to] in track units, or "clock": the track runs on the show clock, counted from the
// origin of the camera or set (0 without one). Left out: the clock when there is an origin,
// else [0, 1000].
void TimeRange(CompileContext& c, const Node& entry, const char* key, std::optional<int> origin, int first, int last, int16_t& from,
               int16_t& to) {
  const Node n = entry[key];
  // An explicit value decides by itself, so [from, to] overrides an origin. Only when the key is
  // left out does having an origin select the clock.
  const bool clock = n ? n.IsScalar() && n.Scalar() == "clock" : origin.has_value();
  int f = 0, t = 1000;
  if (clock) {
    // For a window of 6000 to 7999 ms and an origin of 5000 the track runs from 1000 to 2999. With
    // "clock" and no origin it runs from 6000 to 7999, so a late window can pass 32767 and be
    // refused.
    f = first - origin.value_or(0);
    t = last - origin.value_or(0);
    if (f < -32768 || t > 32767) {
      c.r.Error(n ? n : entry, std::string(key) + ": the window lies " + std::to_string(f) + " to " + std::to_string(t) +
                                  " ms from the origin, beyond the -32768 to 32767 of a track time");
      return;
    }
  } else if (n) {
    if (!n.IsSequence() || n.size() != 2) {
      c.r.Error(n, std::string(key) + ": takes [from, to] in track units, or clock");
      return;
    }
    // An end that cannot be read counts as 0, and the other is still stored.
    f = static_cast<int>(c.r.Integer(n[0], -32768, 32767, key).value_or(0));
    t = static_cast<int>(c.r.Integer(n[1], -32768, 32767, key).value_or(0));
  }
  from = static_cast<int16_t>(f);
  to = static_cast<int16_t>(t);
}

// Looks up cameras, sets and origins through the scene's entry in c.sceneNames, so the scenes must
// be compiled before the timeline. It also needs rec.start and rec.end, which Entry sets
// beforehand.
void SceneView(CompileContext& c, const Node& e, TimelineRecord& rec, const ProductionRecords& p) {
  int sceneIndex = -1;
  if (!e["scene"]) {
    c.r.Error(e, "a scene view names its scene");
  } else if (auto v = c.Ref(e["scene"], c.scenes, 0, 255, "scene")) {
    rec.sceneId = static_cast<uint8_t>(*v);
    // The search runs from the back, so the last scene wins if two share an id. The index found
    // also selects the entry in c.sceneNames, which must therefore run parallel to p.scenes.
    for (size_t s = p.scenes.size(); s-- > 0;)
      if (p.scenes[s].id == *v) {
        sceneIndex = static_cast<int>(s);
        break;
      }
  }
  const SceneNames* names = sceneIndex >= 0 ? &c.sceneNames[sceneIndex] : nullptr;
  // Stands in when the scene was not found, so camera and set names are looked up in an empty
  // index instead of through a null pointer.
  static const NameIndex kNone;
  if (e["camera"]) {
    if (auto v = c.Ref(e["camera"], names ? names->cameras : kNone, 0, 255, "camera")) rec.cameraId = static_cast<uint8_t>(*v);
  } else if (names && !names->cameraIds.empty()) {
    // A left-out camera means the scene's first one; a negative id is stored as 0 so that it does
    // not wrap to 255. The animation set below follows the same rule.
    rec.cameraId = static_cast<uint8_t>(std::max(names->cameraIds[0], 0));
  }
  if (e["anim"]) {
    if (auto v = c.Ref(e["anim"], names ? names->sets : kNone, 0, 255, "animation set")) rec.animSetId = static_cast<uint8_t>(*v);
  } else if (names && !names->setIds.empty()) {
    rec.animSetId = static_cast<uint8_t>(std::max(names->setIds[0], 0));
  }
  // The origin of the camera and the set this entry plays, when they have one.
  std::optional<int> cameraOrigin, setOrigin;
  if (names) {
    // The origin is found by the stored id, so it works the same for a named, numbered or default
    // camera. The loop stops at the shorter of the two lists.
    for (size_t k = 0; k < names->cameraIds.size() && k < names->cameraOrigins.size(); ++k)
      if (names->cameraIds[k] == rec.cameraId) cameraOrigin = names->cameraOrigins[k];
    for (size_t a = 0; a < names->setIds.size() && a < names->setOrigins.size(); ++a)
      if (names->setIds[a] == rec.animSetId) setOrigin = names->setOrigins[a];
  }
  // The window's first and last millisecond as stored.
  const int first = kTimeStepMs * rec.start, last = kTimeStepMs * rec.end + kTimeStepMs - 1;
  TimeRange(c, e, "cameraTime", cameraOrigin, first, last, rec.cameraTimeFrom, rec.cameraTimeTo);
  TimeRange(c, e, "animTime", setOrigin, first, last, rec.animTimeFrom, rec.animTimeTo);
}

// The fields of each kind beyond the window, rectangle and colours.
void KindFields(CompileContext& c, const Node& e, int kind, TimelineRecord& rec, const ProductionRecords& p) {
  switch (kind) {
    case 1:
      if (e["texture"]) {
        if (auto v = c.Ref(e["texture"], c.textures, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
        // Naming a texture turns texturing on, but the `textured` key is read afterwards and can
        // still turn it off.
        rec.textured = 1;
      }
      c.ByteFlag(e, "textured", rec.textured);
      break;
    case 2:
      SceneView(c, e, rec, p);
      break;
    case 3:
      // A clear entry clears both colour and depth unless a flag says otherwise.
      rec.clearColor = rec.clearDepth = 1;
      c.ByteFlag(e, "clearColor", rec.clearColor);
      c.ByteFlag(e, "clearDepth", rec.clearDepth);
      break;
    case 4:
    case 5:
    case 6:
      // These three kinds have no texture, so their slot number is kept in textureId.
      c.Int(e, "slot", 0, 255, rec.textureId);
      if (kind == 5) {
        rec.echoCount = 8;
        c.Int(e, "count", 0, 255, rec.echoCount);
        rec.echoSpread = RoundReal(1, c.realSize);
        if (e["spread"]) rec.echoSpread = c.r.Real(e["spread"], c.realSize, "spread").value_or(1);
      }
      if (kind == 6) {
        if (!e["effect"]) c.r.Error(e, "a distortion names its effect");
        else if (auto v = c.Coded(e["effect"], kEffectNames, 255, "distortion effect")) rec.effect = static_cast<uint8_t>(*v);
        // Left out, the phase runs from 0 to 1 over the entry.
        rec.phaseFrom = 0;
        rec.phaseTo = RoundReal(1, c.realSize);
        if (const Node ph = e["phase"]) {
          if (!ph.IsSequence() || ph.size() != 2) {
            c.r.Error(ph, "phase: takes the phase at the start and at the end");
          } else {
            rec.phaseFrom = c.r.Real(ph[0], c.realSize, "phase").value_or(0);
            rec.phaseTo = c.r.Real(ph[1], c.realSize, "phase").value_or(0);
          }
        }
      }
      break;
    default:
      break;
  }
}

TimelineRecord Entry(CompileContext& c, const Node& e, const ProductionRecords& p) {
  TimelineRecord rec;
  // Indexed by kind number, with row 0 empty since kinds start at 1. Each row needs its closing
  // nullptr because the loop that copies the keys stops there. KindFields must handle the same
  // numbers.
  static const char* const kKindKeys[7][16] = {
      {nullptr},
      {"texture", "textured", nullptr},
      {"scene", "camera", "anim", "cameraTime", "animTime", nullptr},
      {"clearColor", "clearDepth", nullptr},
      {"slot", nullptr},
      {"slot", "count", "spread", nullptr},
      {"slot", "effect", "phase", nullptr},
  };
  if (!e.IsMap()) {
    c.r.Error(e, "a timeline entry must be a map of keys and values");
    return rec;
  }
  int kind = 0;
  // Kept apart from `kind`, because 0 alone could not tell a kind that failed to resolve from one
  // that resolved to 0.
  bool kindKnown = false;
  if (!e["kind"]) c.r.Error(e, "a timeline entry has a kind (rect, scene, clear, capture, echo, distort)");
  else if (auto v = c.Coded(e["kind"], kTimelineKindNames, 255, "timeline kind")) kind = *v, kindKnown = true;
  rec.kind = static_cast<uint8_t>(kind);
  // Without a kind the missing or unknown kind is the fault; the keys of every kind are let pass.
  std::vector<const char*> allowed = {"kind", "start", "end", "duration", "layer"};
  if (KindHasRects(kind) || !kindKnown) allowed.insert(allowed.end(), {"rect", "toRect"});
  if (KindHasColors(kind) || !kindKnown) allowed.insert(allowed.end(), {"color", "toColor", "blend"});
  for (int k = 1; k <= 6; ++k)
    if (k == kind || !kindKnown)
      for (const char* const* key = kKindKeys[k]; *key; ++key) allowed.push_back(*key);
  allowed.push_back(nullptr);
  c.r.ExpectMap(e, "a timeline entry", allowed.data());

  // The window: start and end in ms (end exclusive), each rounded to the 10 ms step holding it.
  int startMs = 0, endMs = 0;
  if (!e["start"]) c.r.Error(e, "a timeline entry has a start");
  else startMs = c.Time(e["start"], "start").ms;
  // Giving both is reported, and then `end` is the one used.
  if (e["end"] && e["duration"]) c.r.Error(e["duration"], "a timeline entry has either an end or a duration");
  if (e["end"]) endMs = c.Time(e["end"], "end").ms;
  else if (e["duration"]) endMs = startMs + c.Time(e["duration"], "duration").ms;
  else c.r.Error(e, "a timeline entry has an end or a duration");
  // The exclusive end becomes the last step included. A start of 1000 with a duration of 500 ends
  // at 1500, giving a = 100 and b = 149; an end of 1505 gives 149 too. An end in step 0 makes b -1
  // and is reported below.
  const int a = StepOf(startMs), b = StepOf(endMs) - 1;
  if (a < 0 || a > 65535) c.r.Error(e["start"] ? e["start"] : e, "start " + std::to_string(startMs) + " ms is outside 0 to 655359");
  if (b < 0 || b > 65535)
    c.r.Error(e["end"] ? e["end"] : e, "end " + std::to_string(endMs) + " ms is outside 10 to 655360");
  // After an error the values are clamped so they do not wrap in 16 bits, and the rest of the
  // entry can still be checked.
  rec.start = static_cast<uint16_t>(std::clamp(a, 0, 65535));
  rec.end = static_cast<uint16_t>(std::clamp(b, 0, 65535));
  rec.layer = 1;
  c.Int(e, "layer", 0, 255, rec.layer);

  if (KindHasRects(kind)) {
    rec.startRect = {0, 0, 639, 479};
    if (e["rect"]) Rect(c, e["rect"], rec.startRect);
    // The end copies the start once `rect` has been read, so an entry without toRect stays still,
    // and a bad edge in toRect keeps its starting value. The colours below work the same way.
    rec.endRect = rec.startRect;
    if (e["toRect"]) Rect(c, e["toRect"], rec.endRect);
  }
  if (KindHasColors(kind)) {
    rec.startColor = {255, 255, 255, 255};
    if (e["color"]) c.r.Color(e["color"], 4, rec.startColor.data(), "color");
    rec.endColor = rec.startColor;
    if (e["toColor"]) c.r.Color(e["toColor"], 4, rec.endColor.data(), "toColor");
    rec.blendSrc = 4;
    rec.blendDst = 5;
    if (const Node blend = e["blend"]) Blend(c, blend, rec);
  }
  // Runs last because a scene view works out its track times from the window stored above.
  KindFields(c, e, kind, rec, p);
  return rec;
}

}  // namespace

// Entries refer to textures and scenes by name or id, so those sections must be compiled first.
// The null argument stands where the other sections pass a name index: timeline entries have no
// names to register.
void CompileTimeline(CompileContext& c, const Node& list, ProductionRecords& p) {
  c.EachEntry(list, ListSection{"timeline"}, nullptr, p.timeline, c.marks.timeline,
              [&](const Node& e, int, TimelineRecord& rec, size_t) { rec = Entry(c, e, p); });
}

}  // namespace vantoris
