// Scenes: fog, lights, the objects (compile_objects.cpp), camera paths, animation sets, and the
// tracks each set holds for the animated objects, written with the objects they move.
#include <algorithm>
#include <cmath>
#include <limits>

#include "authoring/compile_sections.h"
#include "authoring/production_writer.h"
#include "loader/production_format.h"
#include "model/scene.h"

namespace vantoris {

namespace {

// The keys each kind of map may hold, every list ended by a null. ExpectMap checks a map against
// its list, so a key newly read below has to be added here as well. `name` and `id` are listed
// although the functions below do not read them: they belong to the naming step, AssignIds.
const char* const kSceneKeys[] = {"name", "id", "fog", "lights", "objects", "cameras", "animSets",
                                  "emptyObjectCount", nullptr};
const char* const kFogKeys[] = {"color", "density", "enabled", nullptr};
const char* const kLightKeys[] = {"type", "number", "ambient", "diffuse", "position", "direction",
                                  "attenuation", "spot", nullptr};
const char* const kSpotKeys[] = {"direction", "exponent", "cutoff", nullptr};
const char* const kCameraKeys[] = {"name", "id", "origin", "keys", nullptr};
const char* const kCameraKeyKeys[] = {"time", "eye", "target", "fov", "roll", "rollUnits", "mask", nullptr};
const char* const kSetKeys[] = {"name", "id", "origin", nullptr};
const char* const kObjectKeyKeys[] = {"time", "position", "axis", "angle", "scale", "color", "alpha", "mask", nullptr};

// An animation set named by name or id within the scene; -1 when there is none.
int SetIndex(CompileContext& c, const Node& key, const SceneRecord& scene, const SceneNames& names) {
  // A numeric key is matched against ids only and does not fall back to names. The result is a
  // position in scene.animSets, not an id, so the sets must be in the scene before this is called.
  if (c.IsNumber(key)) {
    auto v = c.r.Integer(key, 0, 255, "animation set id");
    if (!v) return -1;
    int found = -1, count = 0;
    for (size_t a = 0; a < scene.animSets.size(); ++a)
      if (scene.animSets[a].id == *v) {
        if (found < 0) found = static_cast<int>(a);
        ++count;
      }
    if (found < 0) c.r.Error(key, "the scene has no animation set with id " + std::to_string(*v));
    // An id shared by several sets is ambiguous: with two sets of id 3, the key 3 is reported and
    // gives -1, while their names still tell them apart.
    if (count > 1) c.r.Error(key, "several animation sets have id " + std::to_string(*v) + "; name them instead");
    return count > 1 ? -1 : found;
  }
  if (key.IsScalar()) {
    auto it = names.sets.positions.find(key.Scalar());
    if (it != names.sets.positions.end()) return it->second;
  }
  c.r.Error(key, "no animation set is named '" + (key.IsScalar() ? key.Scalar() : std::string("?")) + "'");
  return -1;
}

// Reads one light. The type is settled first, since it decides whether direction, attenuation and
// spot settings are accepted. An entry that is not a map still gives a record, so lights and their
// marks stay parallel.
LightRecord Light(CompileContext& c, const Node& l, size_t index) {
  LightRecord rec;
  // The number defaults to the place in the list, capped so that it fits a byte: entry 300 gets
  // 255 where a plain cast would give 44.
  rec.number = static_cast<uint8_t>(std::min<size_t>(index, 255));
  if (!c.r.ExpectMap(l, "a light", kLightKeys)) return rec;
  if (l["type"]) {
    if (auto v = c.Coded(l["type"], kLightTypeNames, 255, "light type")) rec.type = static_cast<uint8_t>(*v);
  } else {
    c.r.Error(l, "a light has a type: directional, point or spot");
  }
  c.Int(l, "number", 0, 255, rec.number);
  if (l["ambient"]) c.r.Color(l["ambient"], 3, rec.ambient.data(), "ambient");
  rec.diffuse = {255, 255, 255};
  if (l["diffuse"]) c.r.Color(l["diffuse"], 3, rec.diffuse.data(), "diffuse");
  if (l["position"] && l["direction"]) c.r.Error(l["direction"], "a light has either a position or a direction");
  if (l["position"]) c.r.Reals(l["position"], 3, c.realSize, rec.position.data(), "position");
  if (l["direction"]) {
    if (rec.type != 0) c.r.Error(l["direction"], "only a directional light is given by its direction");
    // A direction is stored in the position field; the light's type tells the two apart.
    c.r.Reals(l["direction"], 3, c.realSize, rec.position.data(), "direction");
  }
  if (rec.type >= 1) {
    rec.attenuation = {RoundReal(1, c.realSize), 0, 0};
    if (l["attenuation"]) c.r.Reals(l["attenuation"], 3, c.realSize, rec.attenuation.data(), "attenuation");
  } else if (l["attenuation"]) {
    c.r.Error(l["attenuation"], "a directional light has no attenuation");
  }
  if (rec.type == 2) {
    // The five reals are the direction, the exponent and the cutoff, here 0 1 0, 0 and 30. Each
    // key in `spot` replaces its own part, and without `spot` these values stand.
    rec.spot = {0, 1, 0, 0, RoundReal(30, c.realSize)};
    if (const Node spot = l["spot"]; spot && c.r.ExpectMap(spot, "spot", kSpotKeys)) {
      if (spot["direction"]) c.r.Reals(spot["direction"], 3, c.realSize, rec.spot.data(), "spot direction");
      if (spot["exponent"]) rec.spot[3] = c.r.Real(spot["exponent"], c.realSize, "spot exponent").value_or(0);
      if (spot["cutoff"]) rec.spot[4] = c.r.Real(spot["cutoff"], c.realSize, "spot cutoff").value_or(0);
    }
  } else if (l["spot"]) {
    c.r.Error(l["spot"], "only a spot light has spot: settings");
  }
  return rec;
}

// Gives a key's time relative to its path's or set's origin. A time with a colon is a musical
// position in the show, so the origin is subtracted: with origin 4000, a position at 5500 ms gives
// 1500. A time without a colon is used as it stands. The range applies to the result, and a fault
// gives 0.
int KeyTime(CompileContext& c, const Node& n, int origin, int low, int high) {
  const bool musical = n.IsScalar() && n.Scalar().find(':') != std::string::npos;
  TimeValue t = c.Time(n, "key time");
  if (!t.ok) return 0;
  int v = musical ? t.ms - origin : t.ms;
  if (v < low || v > high) {
    c.r.Error(n, "key time " + std::to_string(v) + " is outside " + std::to_string(low) + " to " + std::to_string(high) +
                    (musical ? " (measured from the origin)" : ""));
    return 0;
  }
  return v;
}

// A key's change mask: what changes since the previous key, or the source's own `mask`, which may
// store more but never less. The first key stores every value and has none.
template <typename Mask>
Mask KeyMask(CompileContext& c, const Node& key, size_t k, Mask changed) {
  if (k == 0) {
    if (key["mask"]) c.r.Error(key["mask"], "the first key stores every value and has no mask");
    return Mask{};
  }
  Mask mask = 0;
  // A missing or refused mask falls back to the computed one.
  if (!key["mask"] || !c.Int(key, "mask", 0, std::numeric_limits<Mask>::max(), mask)) return changed;
  // Every changed bit must be present in the written mask. With changed bits 5, a mask of 7 passes
  // and a mask of 4 is reported, because bit 1 is missing.
  if ((mask & changed) != changed) c.r.Error(key["mask"], "the mask leaves out a value that changes at this key");
  return mask;
}

// Reads one camera path. Each key starts from the values of the key before it, so the source
// states only what changes, while every record stores the full set. A first key with eye: [0, 0,
// -5] and a second with only fov: 40 leaves the second with that same eye.
CameraPathRecord Camera(CompileContext& c, const Node& cam, int id, std::vector<YAML::Mark>& keyMarks, SceneNames& names) {
  CameraPathRecord rec;
  rec.id = static_cast<uint8_t>(std::max(id, 0));
  std::optional<int> given;
  if (c.r.ExpectMap(cam, "a camera", kCameraKeys) && cam["origin"]) given = c.Time(cam["origin"], "origin").ms;
  // Pushed before any early return, so that cameraOrigins keeps one entry per camera even when the
  // camera has no usable keys.
  names.cameraOrigins.push_back(given);
  const int origin = given.value_or(0);
  const Node keys = cam.IsMap() ? cam["keys"] : Node();
  if (!keys) return rec;
  if (!c.r.ExpectList(keys, "keys")) return rec;
  if (keys.size() > 255) c.r.Error(keys, "a camera path has at most 255 keys");
  // What the first key starts from: field of view 60, looking from z = -10 at the origin.
  CameraKeyValues values;
  values.fov = 60;
  values.target = {0, 0, 0};
  values.eye = {0, 0, RoundReal(-10, c.realSize)};
  for (size_t k = 0; k < keys.size(); ++k) {
    const Node key = keys[k];
    keyMarks.push_back(key.Mark());
    CameraKeyRecord kr;
    if (!c.r.ExpectMap(key, "a camera key", kCameraKeyKeys)) {
      // A faulty key still takes its place in the list, because keyMarks already has an entry for
      // it and the two must stay parallel.
      rec.keys.push_back(kr);
      continue;
    }
    // Copied before the key's own values are read; taken any later, the comparison for the mask
    // would miss changes.
    const CameraKeyValues previous = values;
    if (!key["time"]) c.r.Error(key, "a key has a time");
    else kr.time = KeyTime(c, key["time"], origin, -32768, 32767);
    if (key["eye"]) c.r.Reals(key["eye"], 3, c.realSize, values.eye.data(), "eye");
    if (key["target"]) c.r.Reals(key["target"], 3, c.realSize, values.target.data(), "target");
    c.Int(key, "fov", 0, 255, values.fov);
    if (key["roll"] && key["rollUnits"]) c.r.Error(key["rollUnits"], "a key has either roll (degrees) or rollUnits");
    if (key["roll"]) {
      // Roll is stored in units of 1/255 turn: 90 degrees is 63.75 units and rounds to 64, and 360
      // degrees is 255. A roll out of range keeps the previous key's value.
      double units = std::round(c.r.Number(key["roll"], "roll").value_or(0) * 255.0 / 360.0);
      if (units < -32768 || units > 32767) c.r.Error(key["roll"], "roll is outside -32768 to 32767 units of 1/255 turn");
      else values.roll = static_cast<int16_t>(units);
    }
    c.Int(key, "rollUnits", -32768, 32767, values.roll);
    kr.values = values;
    kr.mask = KeyMask(c, key, k, CameraChangeMask(previous, values, c.realSize));
    rec.keys.push_back(kr);
  }
  return rec;
}

// Reads the keys of one object in one animation set, carrying values from key to key as Camera
// does. An absent or null `keys` gives an empty track without a fault, which is how a set that the
// object does not mention is handled.
ObjectTrackRecord Track(CompileContext& c, const Node& keys, const ObjectRecord& object, int origin, std::vector<YAML::Mark>& keyMarks) {
  ObjectTrackRecord rec;
  if (!keys || keys.IsNull()) return rec;
  if (!c.r.ExpectList(keys, "keys")) return rec;
  if (keys.size() > 255) c.r.Error(keys, "a track has at most 255 keys");
  ObjectKeyValues values;
  values.axis = {0, RoundReal(1, c.realSize), 0};
  const float one = RoundReal(1, c.realSize);
  values.scale = {one, one, one};
  // The colour starts from the object's own, so the object has to be compiled before its tracks.
  values.color = object.color;
  for (size_t k = 0; k < keys.size(); ++k) {
    const Node key = keys[k];
    keyMarks.push_back(key.Mark());
    ObjectKeyRecord kr;
    if (!c.r.ExpectMap(key, "an object key", kObjectKeyKeys)) {
      rec.keys.push_back(kr);
      continue;
    }
    const ObjectKeyValues previous = values;
    // The first key takes a time from 0 to 65535 and later keys one from -32768 to 32767, so 40000
    // is accepted for the first key and refused for the second.
    if (!key["time"]) c.r.Error(key, "a key has a time");
    else kr.time = KeyTime(c, key["time"], origin, k == 0 ? 0 : -32768, k == 0 ? 65535 : 32767);
    if (key["position"]) c.r.Reals(key["position"], 3, c.realSize, values.position.data(), "position");
    if (key["axis"]) c.r.Reals(key["axis"], 3, c.realSize, values.axis.data(), "axis");
    c.Int(key, "angle", -32768, 32767, values.angle);
    if (const Node s = key["scale"]) {
      if (s.IsScalar()) {
        float v = c.r.Real(s, c.realSize, "scale").value_or(1);
        values.scale = {v, v, v};
      } else {
        c.r.Reals(s, 3, c.realSize, values.scale.data(), "scale");
      }
    }
    if (key["color"]) c.r.Color(key["color"], 4, values.color.data(), "color");
    // Read after `color`, so when a key gives both, `alpha` replaces the colour's fourth
    // component.
    if (key["alpha"]) {
      if (auto v = c.r.FractionByte(key["alpha"], "alpha")) values.color[3] = *v;
    }
    kr.values = values;
    kr.mask = KeyMask(c, key, k, ObjectChangeMask(previous, values, c.realSize));
    rec.keys.push_back(kr);
  }
  return rec;
}

// Reads the content of one scene. Ids and names come first, then objects, cameras and sets, and
// the tracks last: a track needs its object's colour and type, the list of sets and each set's
// origin. `names` and `marks` are filled alongside the records and share their indices.
void SceneBody(CompileContext& c, const Node& s, SceneRecord& scene, SceneMarks& marks, SceneNames& names) {
  if (const Node fog = s["fog"]) {
    if (c.r.ExpectMap(fog, "fog", kFogKeys)) {
      // Writing `fog` at all turns it on, so enabled: 0 contradicts it and is reported.
      scene.fogEnabled = 1;
      c.ByteFlag(fog, "enabled", scene.fogEnabled);
      if (scene.fogEnabled == 0) c.r.Error(fog["enabled"], "fog: is left out for a scene without fog");
      if (fog["color"]) c.r.Color(fog["color"], 3, scene.fogColor.data(), "fog color");
      scene.fogDensity = RoundReal(0.05, c.realSize);
      if (fog["density"]) scene.fogDensity = c.r.Real(fog["density"], c.realSize, "fog density").value_or(0);
    }
  }
  if (const Node lights = s["lights"]; lights && c.r.ExpectList(lights, "lights")) {
    if (lights.size() > 255) c.r.Error(lights, "a scene has at most 255 light records");
    for (size_t l = 0; l < lights.size(); ++l) {
      marks.lights.push_back(lights[l].Mark());
      scene.lights.push_back(Light(c, lights[l], l));
    }
  }
  // Takes only values from -32768 to 0; when the key is absent the record keeps its own value.
  c.EmptyCount<int16_t>(s, "emptyObjectCount", scene.objectsEmptyCount);

  // Names first: objects, cameras and sets may be referred to before they are described.
  const Node objects = s["objects"];
  std::vector<int> objectIds;
  if (objects && c.r.ExpectList(objects, "objects")) objectIds = c.AssignIds(objects, -32768, 32767, "object", names.objects);
  const Node cameras = s["cameras"];
  if (cameras && c.r.ExpectList(cameras, "cameras")) names.cameraIds = c.AssignIds(cameras, 0, 255, "camera", names.cameras);
  const Node sets = s["animSets"];
  if (sets && c.r.ExpectList(sets, "animSets")) names.setIds = c.AssignIds(sets, 0, 255, "animation set", names.sets);

  // An id exists for every list entry by now, so objectIds[o] belongs to objects[o]. Entries that
  // are not maps also get a record, which lets the track loop below use one index for both lists.
  if (!objectIds.empty() || (objects && objects.IsSequence())) {
    for (size_t o = 0; o < objects.size(); ++o) {
      marks.objects.push_back(objects[o].Mark());
      scene.objects.push_back(CompileObject(c, objects[o], objectIds[o], names));
    }
  }
  names.objectTypes.clear();
  for (const ObjectRecord& o : scene.objects) names.objectTypes.push_back(o.type());

  // The ids are empty when the list is absent, empty or malformed, so this test also keeps
  // `cameras` from being walked when it is no list. The sets below rely on the same rule.
  if (!names.cameraIds.empty()) {
    for (size_t k = 0; k < cameras.size(); ++k) {
      marks.cameras.push_back(cameras[k].Mark());
      marks.cameraKeys.emplace_back();
      scene.cameraPaths.push_back(Camera(c, cameras[k], names.cameraIds[k], marks.cameraKeys.back(), names));
    }
  }
  if (!names.setIds.empty()) {
    for (size_t a = 0; a < sets.size(); ++a) {
      const Node set = sets[a];
      marks.sets.push_back(set.Mark());
      AnimSetRecord rec;
      // A negative id is stored as 0; cast directly, -1 would become 255.
      rec.id = static_cast<uint8_t>(std::max(names.setIds[a], 0));
      std::optional<int> origin;
      if (c.r.ExpectMap(set, "an animation set", kSetKeys) && set["origin"]) origin = c.Time(set["origin"], "origin").ms;
      // One entry per set, given or not, because the track loop looks origins up by the set's
      // position.
      names.setOrigins.push_back(origin);
      scene.animSets.push_back(rec);
    }
  }
  // Each set holds one track per animated object; the keys are written with the objects.
  marks.tracks.assign(scene.animSets.size(), {});
  // The second index counts animated objects, not scene objects. If the second of three objects is
  // not animated, the third has its track and marks at index 1 in every set.
  marks.trackKeys.assign(scene.animSets.size(), {});
  if (objects && objects.IsSequence()) {
    for (size_t o = 0; o < scene.objects.size(); ++o) {
      const Node obj = objects[o];
      const bool animated = !IsUnanimatedType(scene.objects[o].type());
      const Node anim = obj.IsMap() ? obj["anim"] : Node();
      if (anim && !animated) {
        c.r.Error(anim, "objects of this type are not animated (arcs, lines and modifiers carry no tracks)");
        continue;
      }
      if (!animated) continue;
      std::vector<bool> given(scene.animSets.size(), false);
      if (anim && !anim.IsMap()) c.r.Error(anim, "anim: maps animation sets to their keys");
      std::vector<Node> keysOfSet(scene.animSets.size());
      if (anim && anim.IsMap()) {
        for (const auto& item : anim) {
          int setIndex = SetIndex(c, item.first, scene, names);
          if (setIndex < 0) continue;
          // One set can be reached by its name and by its id, which are different keys in the map.
          // The first one read keeps its keys and the second is reported.
          if (given[setIndex]) {
            c.r.Error(item.first, "this object already has keys for that animation set");
            continue;
          }
          given[setIndex] = true;
          keysOfSet[setIndex] = item.second;
        }
      }
      for (size_t a = 0; a < scene.animSets.size(); ++a) {
        // Without keys of its own, a track is placed at its object, so a fault found there later
        // still points into the source.
        marks.tracks[a].push_back(keysOfSet[a].IsNull() ? obj.Mark() : keysOfSet[a].Mark());
        marks.trackKeys[a].emplace_back();
        // Every set gets a track for each animated object, an empty one if need be, so that a
        // track's position means the same object in all sets.
        scene.animSets[a].tracks.push_back(
            Track(c, keysOfSet[a], scene.objects[o], names.setOrigins[a].value_or(0), marks.trackKeys[a].back()));
      }
    }
  }
}

}  // namespace

// Walks the scene list through EachEntry, which gives ids from 0 to kSceneIdLimit - 1 and checks
// the keys, and hands each entry that is a map to SceneBody.
void CompileScenes(CompileContext& c, const Node& list, ProductionRecords& p) {
  const ListSection section{"scenes", "scene", "a scene", kSceneKeys, kSceneIdLimit - 1};
  c.EachEntry(list, section, &c.scenes, p.scenes, c.marks.scenes,
              [&](const Node& s, int id, SceneRecord& scene, size_t i) {
                // EachEntry has sized p.scenes to the whole list before the first visit, so these
                // two lists reach their final size at once and do not move while SceneBody holds
                // references into them.
                c.marks.sceneParts.resize(p.scenes.size());
                c.sceneNames.resize(p.scenes.size());
                scene.id = static_cast<uint8_t>(std::max(id, 0));
                SceneBody(c, s, scene, c.marks.sceneParts[i], c.sceneNames[i]);
              });
}

}  // namespace vantoris
