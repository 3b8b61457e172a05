#include "authoring/production_compiler.h"

#include <yaml-cpp/depthguard.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "authoring/source_names.h"
#include "base/format_message.h"
#include "authoring/production_check.h"
#include "loader/production_format.h"
#include "authoring/production_writer.h"
#include "model/scene.h"

namespace vantoris {

namespace {

using YAML::Node;

constexpr double kPi = 3.14159265358979323846;
constexpr int kTimeStepMs = 10;

const char* const kTopKeys[] = {"realSize", "pages", "textures", "scenes", "timeline", "emptyPageCount",
                                "emptyTextureCount", "emptyTimelineCount", nullptr};
const char* const kPageKeys[] = {"name", "id", "ops", "emptyOpCount", nullptr};
const char* const kTextureKeys[] = {"name", "id", "page", "layer", "reserved", nullptr};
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

// Keys every object takes, then the keys of each type.
const char* const kObjectCommonKeys[] = {"name", "id", "type", "parent", "texture", "texture2", "color", "alpha",
                                         "skippedByte", "texRepeat", "texOffset", "texRepeat0", "texRepeat1",
                                         "texOffset0", "texOffset1", "texNoSwap", "texMirror", "texMirror0",
                                         "texMirror1", "flipNormals", "flags", "matrix", "position", "rotate",
                                         "scale", "anim", nullptr};

struct TypeKeys {
  int type;
  std::vector<const char*> keys;
};
const TypeKeys kTypeKeys[] = {
    {kTypeSphere, {"rings", "segments"}},
    {kTypeCylinder, {"segments", "divisions", "caps"}},
    {kTypeCone, {"segments", "closed"}},
    {kTypeArc, {"segments", "angle"}},
    {kTypeSweep, {"path", "profile"}},
    {kTypeLine, {"segments"}},
    {kTypeGrid, {"columns", "rows"}},
    {kTypeMerge, {"members", "emptyIdCount"}},
    {kTypeSubdivide, {"repeat", "targets", "emptyIdCount"}},
    {kTypeSubdivideLinear, {"repeat", "targets", "emptyIdCount"}},
    {kTypeSmooth, {"repeat", "targets", "emptyIdCount"}},
    {kTypeDiscarded, {"byte", "words", "reals"}},
    {kTypeDeformer, {"map", "mode", "vector", "radians", "degrees", "channel", "noWrap", "targets", "emptyIdCount"}},
};

// Flag bits the source expresses with its own keys; other bits go through `flags`.
constexpr uint32_t kColorBits = kFlagColorR | kFlagColorG | kFlagColorB | kFlagColorA;
constexpr uint32_t kRepeatOffsetBits = kFlagRepeat0 | kFlagRepeat1 | kFlagOffset0 | kFlagOffset1;

struct TimeValue {
  bool ok = false;
  int ms = 0;
};

// Source positions of the records, parallel to the records, so that faults found in the written
// blob can be named at their place in the source.
struct SceneMarks {
  YAML::Mark scene;
  std::vector<YAML::Mark> lights, objects, cameras, sets;
  std::vector<std::vector<YAML::Mark>> cameraKeys;
  std::vector<std::vector<YAML::Mark>> tracks;                  // [set][animated object]
  std::vector<std::vector<std::vector<YAML::Mark>>> trackKeys;  // [set][animated object][key]
};

struct SourceMarks {
  std::vector<YAML::Mark> pages, textures, timeline;
  std::vector<std::vector<YAML::Mark>> ops;
  std::vector<SceneMarks> scenes;
};

// A named thing with an id: pages, textures, scenes, cameras, sets and objects.
struct NameIndex {
  std::map<std::string, int> ids;
  std::map<std::string, int> positions;  // index in its list
  std::map<std::string, YAML::Mark> marks;
};

struct SceneNames {
  NameIndex objects, cameras, sets;
  // Origins in ms (none when not given), per camera and per set in list order.
  std::vector<std::optional<int>> cameraOrigins, setOrigins;
  std::vector<int> cameraIds, setIds;
  std::vector<int> objectTypes;
};

class Compiler {
 public:
  Compiler(const CompileOptions& options, SourceReader& reader) : options_(options), r_(reader) {}

  bool Run(const Node& root, ProductionRecords& p) {
    if (!r_.ExpectMap(root, "the production", kTopKeys)) return false;
    if (root["realSize"]) {
      if (auto v = r_.Integer(root["realSize"], 1, 4, "realSize")) realSize_ = static_cast<int>(*v);
    }
    p.realSize = static_cast<uint8_t>(realSize_);
    EmptyCount<int8_t>(root, "emptyPageCount", p.pagesEmptyCount);
    EmptyCount<int8_t>(root, "emptyTextureCount", p.texturesEmptyCount);
    EmptyCount<int16_t>(root, "emptyTimelineCount", p.timelineEmptyCount);
    Pages(root["pages"], p);
    Textures(root["textures"], p);
    Scenes(root["scenes"], p);
    Timeline(root["timeline"], p);
    return !r_.HasErrors();
  }

  const SourceMarks& marks() const { return marks_; }
  bool usesMusic() const { return usesMusic_; }

  void FillIndex(SourceIndex& index) const {
    index.pages = Named(pages_);
    index.textures = Named(textures_);
    std::vector<SourceName> scenes = Named(scenes_);
    index.scenes.resize(sceneNames_.size());
    for (const SourceName& scene : scenes) {
      const int position = scenes_.positions.at(scene.name);
      if (position < static_cast<int>(index.scenes.size())) index.scenes[position].scene = scene;
    }
    for (size_t i = 0; i < sceneNames_.size(); ++i) {
      index.scenes[i].objects = Named(sceneNames_[i].objects);
      if (index.scenes[i].scene.line == 0) index.scenes[i].scene.line = marks_.scenes[i].scene.line + 1;
    }
    for (const YAML::Mark& mark : marks_.timeline) index.timelineLines.push_back(mark.line + 1);
  }

 private:
  // The named things of one list, in list order.
  static std::vector<SourceName> Named(const NameIndex& index) {
    std::vector<std::pair<int, SourceName>> byPosition;
    for (const auto& [name, id] : index.ids)
      byPosition.push_back({index.positions.at(name), SourceName{name, id, index.marks.at(name).line + 1}});
    std::sort(byPosition.begin(), byPosition.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<SourceName> out;
    for (auto& [position, name] : byPosition) out.push_back(std::move(name));
    return out;
  }

  // ----- conversions -----

  template <class Count>
  void EmptyCount(const Node& map, const char* key, Count& out) {
    if (!map[key]) return;
    if (auto v = r_.Integer(map[key], std::numeric_limits<Count>::min(), 0, key)) out = static_cast<Count>(*v);
  }

  template <class T>
  bool Int(const Node& map, const char* key, int64_t low, int64_t high, T& out) {
    const Node n = map[key];
    if (!n) return false;
    if (auto v = r_.Integer(n, low, high, key)) {
      out = static_cast<T>(*v);
      return true;
    }
    return false;
  }

  // A byte flag: true/false or a number 0..255.
  bool ByteFlag(const Node& map, const char* key, uint8_t& out) {
    const Node n = map[key];
    if (!n) return false;
    if (n.IsScalar() && (n.Scalar() == "true" || n.Scalar() == "false" || n.Scalar() == "yes" || n.Scalar() == "no")) {
      out = (n.Scalar() == "true" || n.Scalar() == "yes") ? 1 : 0;
      return true;
    }
    if (auto v = r_.Integer(n, 0, 255, key)) {
      out = static_cast<uint8_t>(*v);
      return true;
    }
    return false;
  }

  bool Flag(const Node& map, const char* key) {
    const Node n = map[key];
    if (!n) return false;
    return r_.Bool(n, key).value_or(false);
  }

  // A name from a table or a number in range.
  std::optional<int> Coded(const Node& n, const NameTable& table, int high, const char* what) {
    if (n.IsScalar()) {
      if (auto code = table.Code(n.Scalar())) return *code;
      if (IsNumber(n)) {
        if (auto i = r_.Integer(n, 0, high, what)) return static_cast<int>(*i);
        return std::nullopt;
      }
    }
    r_.Error(n, std::string("unknown ") + table.what + " '" + (n.IsScalar() ? n.Scalar() : std::string("?")) +
                    "' (one of " + table.List() + ", or a number 0 to " + std::to_string(high) + ")");
    return std::nullopt;
  }

  static bool IsNumber(const Node& n) {
    if (!n.IsScalar() || n.Scalar().empty()) return false;
    const char c = n.Scalar()[0];
    return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+';
  }

  // A reference by name (looked up in `index`) or by number.
  std::optional<int> Ref(const Node& n, const NameIndex& index, int64_t low, int64_t high, const char* what) {
    if (IsNumber(n)) {
      if (auto v = r_.Integer(n, low, high, what)) return static_cast<int>(*v);
      return std::nullopt;
    }
    if (!n.IsScalar()) {
      r_.Error(n, std::string(what) + " must be a name or a number");
      return std::nullopt;
    }
    auto it = index.ids.find(n.Scalar());
    if (it == index.ids.end()) {
      r_.Error(n, std::string("no ") + what + " is named '" + n.Scalar() + "'");
      return std::nullopt;
    }
    return it->second;
  }

  // Ids for a list of named things: explicit ids first, then the smallest unused ones from `first`.
  std::vector<int> AssignIds(const Node& list, int low, int high, const char* what, NameIndex& index) {
    std::vector<int> ids(list.size(), -1);
    std::set<int> used;
    for (size_t i = 0; i < list.size(); ++i) {
      const Node item = list[i];
      if (!item.IsMap()) continue;
      if (item["id"]) {
        if (auto v = r_.Integer(item["id"], low, high, (std::string(what) + " id").c_str())) {
          ids[i] = static_cast<int>(*v);
          used.insert(ids[i]);
        }
      }
    }
    int next = std::max(low, 0);
    for (size_t i = 0; i < list.size(); ++i) {
      const Node item = list[i];
      if (!item.IsMap() || item["id"]) continue;
      while (used.count(next)) ++next;
      if (next > high) {
        r_.Error(item, std::string("no ") + what + " id is left for this " + what);
        continue;
      }
      ids[i] = next;
      used.insert(next++);
    }
    for (size_t i = 0; i < list.size(); ++i) {
      const Node item = list[i];
      if (!item.IsMap() || !item["name"]) continue;
      auto name = r_.String(item["name"], "name");
      if (!name) continue;
      if (index.ids.count(*name)) {
        const YAML::Mark& first = index.marks[*name];
        r_.Error(item["name"], std::string("the ") + what + " name '" + *name + "' is already used at line " +
                                   std::to_string(first.line + 1));
        continue;
      }
      index.ids[*name] = ids[i];
      index.positions[*name] = static_cast<int>(i);
      index.marks[*name] = item["name"].Mark();
    }
    return ids;
  }

  // ----- time -----

  // Milliseconds: an integer, or a musical position "order:row[+ticks]".
  TimeValue Time(const Node& n, const char* what) {
    TimeValue t;
    if (!n.IsScalar()) {
      r_.Error(n, std::string(what) + " must be milliseconds or a musical position order:row[+ticks]");
      return t;
    }
    MusicPosition position;
    if (ParseMusicPosition(n.Scalar(), position)) {
      usesMusic_ = true;
      if (!options_.music) {
        r_.Error(n, std::string(what) + " '" + n.Scalar() + "' is a musical position, which needs a module (--module)");
        return t;
      }
      std::string why;
      std::optional<int> ms = options_.music->TimeAt(position, &why);
      if (!ms) {
        r_.Error(n, std::string(what) + " '" + n.Scalar() + "': " + why);
        return t;
      }
      t.ok = true;
      t.ms = *ms;
      return t;
    }
    if (auto v = r_.Integer(n, -1000000, 1000000, what)) {
      t.ok = true;
      t.ms = static_cast<int>(*v);
      return t;
    }
    return t;
  }

  // ----- texture pages -----

  void Pages(const Node& list, ProductionRecords& p) {
    if (!list) return;
    if (!r_.ExpectList(list, "pages")) return;
    std::vector<int> ids = AssignIds(list, 0, 255, "page", pages_);
    p.pages.resize(list.size());
    marks_.pages.resize(list.size());
    marks_.ops.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const Node page = list[i];
      marks_.pages[i] = page.Mark();
      if (!r_.ExpectMap(page, "a page", kPageKeys)) continue;
      TexturePageRecord& rec = p.pages[i];
      rec.id = static_cast<uint8_t>(std::max(ids[i], 0));
      EmptyCount<int8_t>(page, "emptyOpCount", rec.opsEmptyCount);
      const Node ops = page["ops"];
      if (!ops) continue;
      if (!r_.ExpectList(ops, "ops")) continue;
      for (size_t k = 0; k < ops.size(); ++k) {
        marks_.ops[i].push_back(ops[k].Mark());
        rec.ops.push_back(Op(ops[k], k));
      }
    }
  }

  TextureOpRecord Op(const Node& op, size_t position) {
    TextureOpRecord rec;
    if (!op.IsMap() || op.size() != 1) {
      r_.Error(op, "an operation is one of cells:, clear:, text:, colorize: or raw: with its fields");
      return rec;
    }
    const std::string kind = op.begin()->first.Scalar();
    const Node f = op.begin()->second;
    uint8_t* b = rec.bytes.data();
    if (kind == "raw") {
      if (!f.IsSequence() || f.size() != 9) {
        r_.Error(f, "raw: takes the operation's 9 bytes");
        return rec;
      }
      for (int i = 0; i < 9; ++i)
        if (auto v = r_.Integer(f[i], 0, 255, "operation byte")) b[i] = static_cast<uint8_t>(*v);
      if (b[0] == kOpText) r_.Error(f, "a raw operation cannot have code 7; write text: instead");
      return rec;
    }
    static const char* const kCellsKeys[] = {"layer", "channel", "points", "scale", "seed", nullptr};
    static const char* const kClearKeys[] = {"layer", nullptr};
    static const char* const kTextKeys[] = {"layer", "font", "height", "x", "y", "italic", "bold", "slot", "text", nullptr};
    static const char* const kColorizeKeys[] = {"layer", "channel", "from", "to", nullptr};
    if (kind == "cells") {
      if (!r_.ExpectMap(f, "cells", kCellsKeys)) return rec;
      b[0] = kOpCells;
      Int(f, "layer", 0, kMaxLayer, b[1]);
      Int(f, "channel", 0, kMaxChannel, b[2]);
      b[3] = 16;
      Int(f, "points", 0, 255, b[3]);
      b[4] = 10;
      Int(f, "scale", 0, 255, b[4]);
      uint32_t seed = 0;
      Int(f, "seed", 0, 0xFFFFFFFFll, seed);
      for (int i = 0; i < 4; ++i) b[5 + i] = static_cast<uint8_t>(seed >> (24 - 8 * i));
    } else if (kind == "clear") {
      if (f.IsNull()) {
        b[0] = kOpClear;
        return rec;
      }
      if (!r_.ExpectMap(f, "clear", kClearKeys)) return rec;
      b[0] = kOpClear;
      Int(f, "layer", 0, kMaxLayer, b[1]);
    } else if (kind == "text") {
      if (!r_.ExpectMap(f, "text", kTextKeys)) return rec;
      b[0] = kOpText;
      Int(f, "layer", 0, kMaxLayer, b[1]);
      if (f["font"]) {
        if (auto v = Coded(f["font"], kFontNames, 255, "font")) b[2] = static_cast<uint8_t>(*v);
      }
      b[3] = 32;
      Int(f, "height", 0, 255, b[3]);
      Int(f, "x", 0, 255, b[4]);
      Int(f, "y", 0, 255, b[5]);
      ByteFlag(f, "italic", b[6]);
      ByteFlag(f, "bold", b[7]);
      b[8] = static_cast<uint8_t>(std::min<size_t>(position, 255));
      Int(f, "slot", 0, 255, b[8]);
      if (f["text"]) {
        if (auto text = r_.String(f["text"], "text")) rec.text = TextBytes(f["text"], *text);
      }
    } else if (kind == "colorize") {
      if (!r_.ExpectMap(f, "colorize", kColorizeKeys)) return rec;
      b[0] = kOpColorize;
      Int(f, "layer", 0, kMaxLayer, b[1]);
      Int(f, "channel", 0, kMaxChannel, b[2]);
      uint8_t from[3] = {0, 0, 0}, to[3] = {255, 255, 255};
      if (f["from"]) r_.Color(f["from"], 3, from, "from");
      if (f["to"]) r_.Color(f["to"], 3, to, "to");
      for (int c = 0; c < 3; ++c) {
        b[3 + 2 * c] = from[c];
        b[4 + 2 * c] = to[c];
      }
    } else {
      r_.Error(op.begin()->first, "unknown operation '" + kind + "' (cells, clear, text, colorize or raw)");
    }
    return rec;
  }

  // The text's characters as the 8-bit bytes the font rasteriser takes (code points 0 to 255).
  std::string TextBytes(const Node& n, const std::string& utf8) {
    std::string bytes;
    for (size_t i = 0; i < utf8.size();) {
      unsigned char c = static_cast<unsigned char>(utf8[i]);
      uint32_t cp = c;
      size_t len = 1;
      if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
        cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
        len = 2;
      } else if (c >= 0xE0) {
        r_.Error(n, "the text holds a character beyond the 8-bit character set (code points 0 to 255)");
        return bytes;
      }
      bytes.push_back(static_cast<char>(cp));
      i += len;
    }
    if (bytes.size() > 255) r_.Error(n, "a text is at most 255 characters long");
    return bytes;
  }

  // ----- textures -----

  void Textures(const Node& list, ProductionRecords& p) {
    if (!list) return;
    if (!r_.ExpectList(list, "textures")) return;
    std::vector<int> ids = AssignIds(list, 0, 255, "texture", textures_);
    p.textures.resize(list.size());
    marks_.textures.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const Node t = list[i];
      marks_.textures[i] = t.Mark();
      if (!r_.ExpectMap(t, "a texture", kTextureKeys)) continue;
      TextureRecord& rec = p.textures[i];
      rec.bytes[5] = static_cast<uint8_t>(std::max(ids[i], 0));
      if (!t["page"]) {
        r_.Error(t, "a texture names its page (page:)");
      } else if (auto page = Ref(t["page"], pages_, 0, 255, "page")) {
        rec.bytes[0] = static_cast<uint8_t>(*page);
      }
      Int(t, "layer", 0, 255, rec.bytes[1]);
      if (const Node reserved = t["reserved"]) {
        if (!reserved.IsSequence() || reserved.size() != 3) {
          r_.Error(reserved, "reserved: takes the texture's 3 reserved bytes");
        } else {
          for (int k = 0; k < 3; ++k)
            if (auto v = r_.Integer(reserved[k], 0, 255, "reserved byte")) rec.bytes[2 + k] = static_cast<uint8_t>(*v);
        }
      }
    }
  }

  // ----- scenes -----

  void Scenes(const Node& list, ProductionRecords& p) {
    if (!list) return;
    if (!r_.ExpectList(list, "scenes")) return;
    std::vector<int> ids = AssignIds(list, 0, kSceneIdLimit - 1, "scene", scenes_);
    p.scenes.resize(list.size());
    marks_.scenes.resize(list.size());
    sceneNames_.resize(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const Node s = list[i];
      marks_.scenes[i].scene = s.Mark();
      if (!r_.ExpectMap(s, "a scene", kSceneKeys)) continue;
      p.scenes[i].id = static_cast<uint8_t>(std::max(ids[i], 0));
      Scene(s, p.scenes[i], marks_.scenes[i], sceneNames_[i]);
    }
  }

  void Scene(const Node& s, SceneRecord& scene, SceneMarks& marks, SceneNames& names) {
    if (const Node fog = s["fog"]) {
      if (r_.ExpectMap(fog, "fog", kFogKeys)) {
        scene.fogEnabled = 1;
        ByteFlag(fog, "enabled", scene.fogEnabled);
        if (scene.fogEnabled == 0) r_.Error(fog["enabled"], "fog: is left out for a scene without fog");
        if (fog["color"]) r_.Color(fog["color"], 3, scene.fogColor.data(), "fog color");
        scene.fogDensity = RoundReal(0.05, realSize_);
        if (fog["density"]) scene.fogDensity = r_.Real(fog["density"], realSize_, "fog density").value_or(0);
      }
    }
    if (const Node lights = s["lights"]; lights && r_.ExpectList(lights, "lights")) {
      if (lights.size() > 255) r_.Error(lights, "a scene has at most 255 light records");
      for (size_t l = 0; l < lights.size(); ++l) {
        marks.lights.push_back(lights[l].Mark());
        scene.lights.push_back(Light(lights[l], l));
      }
    }
    EmptyCount<int16_t>(s, "emptyObjectCount", scene.objectsEmptyCount);

    // Names first: objects, cameras and sets may be referred to before they are described.
    const Node objects = s["objects"];
    std::vector<int> objectIds;
    if (objects && r_.ExpectList(objects, "objects")) objectIds = AssignIds(objects, -32768, 32767, "object", names.objects);
    const Node cameras = s["cameras"];
    if (cameras && r_.ExpectList(cameras, "cameras")) names.cameraIds = AssignIds(cameras, 0, 255, "camera", names.cameras);
    const Node sets = s["animSets"];
    if (sets && r_.ExpectList(sets, "animSets")) names.setIds = AssignIds(sets, 0, 255, "animation set", names.sets);

    if (!objectIds.empty() || (objects && objects.IsSequence())) {
      for (size_t o = 0; o < objects.size(); ++o) {
        marks.objects.push_back(objects[o].Mark());
        scene.objects.push_back(Object(objects[o], objectIds[o], names));
      }
    }
    names.objectTypes.clear();
    for (const ObjectRecord& o : scene.objects) names.objectTypes.push_back(o.type());

    if (!names.cameraIds.empty()) {
      for (size_t c = 0; c < cameras.size(); ++c) {
        marks.cameras.push_back(cameras[c].Mark());
        marks.cameraKeys.emplace_back();
        scene.cameraPaths.push_back(Camera(cameras[c], names.cameraIds[c], marks.cameraKeys.back(), names));
      }
    }
    if (!names.setIds.empty()) {
      for (size_t a = 0; a < sets.size(); ++a) {
        const Node set = sets[a];
        marks.sets.push_back(set.Mark());
        AnimSetRecord rec;
        rec.id = static_cast<uint8_t>(std::max(names.setIds[a], 0));
        std::optional<int> origin;
        if (r_.ExpectMap(set, "an animation set", kSetKeys) && set["origin"]) origin = Time(set["origin"], "origin").ms;
        names.setOrigins.push_back(origin);
        scene.animSets.push_back(rec);
      }
    }
    // Each set holds one track per animated object; the keys are written with the objects.
    marks.tracks.assign(scene.animSets.size(), {});
    marks.trackKeys.assign(scene.animSets.size(), {});
    if (objects && objects.IsSequence()) {
      for (size_t o = 0; o < scene.objects.size(); ++o) {
        const Node obj = objects[o];
        const bool animated = !IsUnanimatedType(scene.objects[o].type());
        const Node anim = obj.IsMap() ? obj["anim"] : Node();
        if (anim && !animated) {
          r_.Error(anim, "objects of this type are not animated (arcs, lines and modifiers carry no tracks)");
          continue;
        }
        if (!animated) continue;
        std::vector<bool> given(scene.animSets.size(), false);
        if (anim && !anim.IsMap()) r_.Error(anim, "anim: maps animation sets to their keys");
        std::vector<Node> keysOfSet(scene.animSets.size());
        if (anim && anim.IsMap()) {
          for (const auto& item : anim) {
            int setIndex = SetIndex(item.first, scene, names);
            if (setIndex < 0) continue;
            if (given[setIndex]) {
              r_.Error(item.first, "this object already has keys for that animation set");
              continue;
            }
            given[setIndex] = true;
            keysOfSet[setIndex] = item.second;
          }
        }
        for (size_t a = 0; a < scene.animSets.size(); ++a) {
          marks.tracks[a].push_back(keysOfSet[a].IsNull() ? obj.Mark() : keysOfSet[a].Mark());
          marks.trackKeys[a].emplace_back();
          scene.animSets[a].tracks.push_back(
              Track(keysOfSet[a], scene.objects[o], names.setOrigins[a].value_or(0), marks.trackKeys[a].back()));
        }
      }
    }
  }

  // An animation set named by name or id within the scene; -1 when there is none.
  int SetIndex(const Node& key, const SceneRecord& scene, const SceneNames& names) {
    if (IsNumber(key)) {
      auto v = r_.Integer(key, 0, 255, "animation set id");
      if (!v) return -1;
      int found = -1, count = 0;
      for (size_t a = 0; a < scene.animSets.size(); ++a)
        if (scene.animSets[a].id == *v) {
          if (found < 0) found = static_cast<int>(a);
          ++count;
        }
      if (found < 0) r_.Error(key, "the scene has no animation set with id " + std::to_string(*v));
      if (count > 1) r_.Error(key, "several animation sets have id " + std::to_string(*v) + "; name them instead");
      return count > 1 ? -1 : found;
    }
    if (key.IsScalar()) {
      auto it = names.sets.positions.find(key.Scalar());
      if (it != names.sets.positions.end()) return it->second;
    }
    r_.Error(key, "no animation set is named '" + (key.IsScalar() ? key.Scalar() : std::string("?")) + "'");
    return -1;
  }

  LightRecord Light(const Node& l, size_t index) {
    LightRecord rec;
    rec.number = static_cast<uint8_t>(std::min<size_t>(index, 255));
    if (!r_.ExpectMap(l, "a light", kLightKeys)) return rec;
    if (l["type"]) {
      if (auto v = Coded(l["type"], kLightTypeNames, 255, "light type")) rec.type = static_cast<uint8_t>(*v);
    } else {
      r_.Error(l, "a light has a type: directional, point or spot");
    }
    Int(l, "number", 0, 255, rec.number);
    if (l["ambient"]) r_.Color(l["ambient"], 3, rec.ambient.data(), "ambient");
    rec.diffuse = {255, 255, 255};
    if (l["diffuse"]) r_.Color(l["diffuse"], 3, rec.diffuse.data(), "diffuse");
    if (l["position"] && l["direction"]) r_.Error(l["direction"], "a light has either a position or a direction");
    if (l["position"]) r_.Reals(l["position"], 3, realSize_, rec.position.data(), "position");
    if (l["direction"]) {
      if (rec.type != 0) r_.Error(l["direction"], "only a directional light is given by its direction");
      r_.Reals(l["direction"], 3, realSize_, rec.position.data(), "direction");
    }
    if (rec.type >= 1) {
      rec.attenuation = {RoundReal(1, realSize_), 0, 0};
      if (l["attenuation"]) r_.Reals(l["attenuation"], 3, realSize_, rec.attenuation.data(), "attenuation");
    } else if (l["attenuation"]) {
      r_.Error(l["attenuation"], "a directional light has no attenuation");
    }
    if (rec.type == 2) {
      rec.spot = {0, 1, 0, 0, RoundReal(30, realSize_)};
      if (const Node spot = l["spot"]; spot && r_.ExpectMap(spot, "spot", kSpotKeys)) {
        if (spot["direction"]) r_.Reals(spot["direction"], 3, realSize_, rec.spot.data(), "spot direction");
        if (spot["exponent"]) rec.spot[3] = r_.Real(spot["exponent"], realSize_, "spot exponent").value_or(0);
        if (spot["cutoff"]) rec.spot[4] = r_.Real(spot["cutoff"], realSize_, "spot cutoff").value_or(0);
      }
    } else if (l["spot"]) {
      r_.Error(l["spot"], "only a spot light has spot: settings");
    }
    return rec;
  }

  // ----- objects -----

  ObjectRecord Object(const Node& o, int id, const SceneNames& names) {
    ObjectRecord rec;
    rec.id = static_cast<int16_t>(id);
    if (!o.IsMap()) {
      r_.Error(o, "an object must be a map of keys and values");
      return rec;
    }
    int type = 0;
    if (!o["type"]) {
      r_.Error(o, "an object has a type (cube, sphere, ... or a number)");
    } else if (auto v = Coded(o["type"], kObjectTypeNames, 255, "object type")) {
      type = *v;
    }
    // Allowed keys: the common ones and those of the type.
    std::vector<const char*> allowed(std::begin(kObjectCommonKeys), std::end(kObjectCommonKeys) - 1);
    for (const TypeKeys& tk : kTypeKeys)
      if (tk.type == type) allowed.insert(allowed.end(), tk.keys.begin(), tk.keys.end());
    allowed.push_back(nullptr);
    r_.ExpectMap(o, "an object", allowed.data());

    const bool deformer = type == kTypeDeformer;
    uint32_t flags = static_cast<uint32_t>(type);
    if (o["flags"]) {
      if (auto v = r_.Integer(o["flags"], 0, 0xFFFFFFFFll, "flags")) {
        if (*v & 0xFF) r_.Error(o["flags"], "flags: holds extra flag bits only; the low byte is the type");
        flags |= static_cast<uint32_t>(*v) & ~0xFFu;
      }
    }
    if (o["parent"]) {
      if (o["parent"].IsScalar() && (o["parent"].Scalar() == "none" || o["parent"].Scalar() == "root")) {
        rec.parentId = -1;
      } else if (auto v = Ref(o["parent"], names.objects, -32768, 32767, "object")) {
        rec.parentId = static_cast<int16_t>(*v);
      }
    }
    if (o["texture"]) {
      if (auto v = Ref(o["texture"], textures_, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
      if (!deformer) flags |= kFlagTextured;
    }
    if (deformer && o["map"]) {
      if (auto v = Ref(o["map"], textures_, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
    }
    if (o["texture2"]) {
      if (auto v = Ref(o["texture2"], textures_, 0, 255, "texture")) rec.texture2Id = static_cast<uint8_t>(*v);
      flags |= kFlagTexture2;
    }
    if (const Node color = o["color"]) {
      if (color.IsMap()) {
        static const char* const kParts[] = {"r", "g", "b", "a", nullptr};
        r_.ExpectMap(color, "color", kParts);
        for (int c = 0; c < 4; ++c)
          if (color[kParts[c]]) {
            if (auto v = r_.FractionByte(color[kParts[c]], "color component")) rec.color[c] = *v;
            flags |= kFlagColorR << c;
          }
      } else {
        const int count = color.IsSequence() && color.size() == 4 ? 4
                          : color.IsScalar() && color.Scalar().size() == 9 ? 4
                                                                            : 3;
        r_.Color(color, count, rec.color.data(), "color");
        for (int c = 0; c < count; ++c) flags |= kFlagColorR << c;
      }
    }
    if (o["alpha"]) {
      if (o["color"] && (flags & kFlagColorA)) r_.Error(o["alpha"], "the colour already gives alpha");
      if (auto v = r_.FractionByte(o["alpha"], "alpha")) rec.color[3] = *v;
      flags |= kFlagColorA;
    }
    if (o["skippedByte"]) {
      Int(o, "skippedByte", 0, 255, rec.skippedByte);
      flags |= kFlagSkipByte;
    }
    TexturePlacement(o, rec, flags, deformer);
    if (o["texNoSwap"] && Flag(o, "texNoSwap")) flags |= kFlagTexNoSwap;
    if (const Node m = o["texMirror"]) {
      if (!m.IsSequence() || m.size() != 2) {
        r_.Error(m, "texMirror: takes two booleans");
      } else {
        if (r_.Bool(m[0], "texMirror").value_or(false)) flags |= kFlagTexMirror0;
        if (r_.Bool(m[1], "texMirror").value_or(false)) flags |= kFlagTexMirror1;
      }
    }
    if (Flag(o, "texMirror0")) flags |= kFlagTexMirror0;
    if (Flag(o, "texMirror1")) flags |= kFlagTexMirror1;
    if (!deformer && Flag(o, "flipNormals")) flags |= kFlagFlipNormals;

    Params(o, type, rec, flags, names);
    rec.typeFlags = flags;
    if (IsMeshType(type)) Placement(o, rec);
    else if (o["matrix"] || o["position"] || o["rotate"] || o["scale"])
      r_.Error(o, "only mesh objects have a placement (matrix, position, rotate, scale)");
    return rec;
  }

  void TexturePlacement(const Node& o, ObjectRecord& rec, uint32_t& flags, bool deformer) {
    struct Pair {
      const char* both;
      const char* first;
      const char* second;
      uint8_t* a;
      uint8_t* b;
      uint32_t bitA, bitB;
    };
    Pair pairs[] = {{"texRepeat", "texRepeat0", "texRepeat1", &rec.texRepeat0, &rec.texRepeat1, kFlagRepeat0, kFlagRepeat1},
                    {"texOffset", "texOffset0", "texOffset1", &rec.texOffset0, &rec.texOffset1, kFlagOffset0, kFlagOffset1}};
    for (const Pair& p : pairs) {
      if (const Node n = o[p.both]) {
        if (!n.IsSequence() || n.size() != 2) {
          r_.Error(n, std::string(p.both) + ": takes two numbers 0 to 255");
        } else {
          if (auto v = r_.Integer(n[0], 0, 255, p.both)) *p.a = static_cast<uint8_t>(*v);
          if (auto v = r_.Integer(n[1], 0, 255, p.both)) *p.b = static_cast<uint8_t>(*v);
          if (!deformer) flags |= p.bitA | p.bitB;
        }
      }
      if (Int(o, p.first, 0, 255, *p.a) && !deformer) flags |= p.bitA;
      if (Int(o, p.second, 0, 255, *p.b) && !deformer) flags |= p.bitB;
    }
  }

  std::vector<int16_t> IdList(const Node& n, const SceneNames& names, const char* what) {
    std::vector<int16_t> ids;
    if (!n) return ids;
    if (!r_.ExpectList(n, what)) return ids;
    for (const Node& item : n)
      if (auto v = Ref(item, names.objects, -32768, 32767, "object")) ids.push_back(static_cast<int16_t>(*v));
    return ids;
  }

  void Params(const Node& o, int type, ObjectRecord& rec, uint32_t& flags, const SceneNames& names) {
    switch (type) {
      case kTypeSphere:
        rec.params = {12, 12, 0};
        Int(o, "rings", 0, 255, rec.params[0]);
        Int(o, "segments", 0, 255, rec.params[1]);
        break;
      case kTypeCylinder: {
        rec.params = {12, 1, 1};
        Int(o, "segments", 0, 255, rec.params[0]);
        Int(o, "divisions", 0, 255, rec.params[1]);
        uint8_t caps = 1;
        ByteFlag(o, "caps", caps);
        rec.params[2] = caps;
        break;
      }
      case kTypeCone: {
        rec.params = {12, 1, 0};
        Int(o, "segments", 0, 255, rec.params[0]);
        uint8_t closed = 1;
        ByteFlag(o, "closed", closed);
        rec.params[1] = closed;
        break;
      }
      case kTypeArc:
        rec.params = {12, 180, 0};
        Int(o, "segments", 0, 255, rec.params[0]);
        Int(o, "angle", -32768, 32767, rec.params[1]);
        break;
      case kTypeSweep:
        for (int k = 0; k < 2; ++k) {
          const char* key = k == 0 ? "path" : "profile";
          if (!o[key]) {
            r_.Error(o, std::string("a sweep names its ") + key + " object (" + key + ":)");
          } else if (auto v = Ref(o[key], names.objects, -32768, 32767, "object")) {
            rec.params[k] = *v;
          }
        }
        break;
      case kTypeLine:
        rec.params = {10, 0, 0};
        Int(o, "segments", 0, 255, rec.params[0]);
        break;
      case kTypeGrid:
        rec.params = {8, 8, 0};
        Int(o, "columns", 0, 255, rec.params[0]);
        Int(o, "rows", 0, 255, rec.params[1]);
        break;
      case kTypeMerge:
        rec.ids = IdList(o["members"], names, "members");
        EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
        break;
      case kTypeSubdivide:
      case kTypeSubdivideLinear:
      case kTypeSmooth:
        rec.repeatCount = 1;
        Int(o, "repeat", 0, 255, rec.repeatCount);
        rec.ids = IdList(o["targets"], names, "targets");
        EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
        break;
      case kTypeDiscarded:
        Int(o, "byte", 0, 255, rec.discardedByte);
        if (const Node w = o["words"]) {
          if (!w.IsSequence() || w.size() != 2) {
            r_.Error(w, "words: takes two numbers 0 to 65535");
          } else {
            for (int k = 0; k < 2; ++k)
              if (auto v = r_.Integer(w[k], 0, 65535, "word")) rec.discardedWords[k] = static_cast<uint16_t>(*v);
          }
        }
        if (o["reals"]) r_.Reals(o["reals"], 12, realSize_, rec.discardedReals.data(), "reals");
        break;
      case kTypeDeformer: {
        if (!o["map"]) r_.Error(o, "a deformer names its map texture (map:)");
        if (o["mode"]) {
          if (auto v = Coded(o["mode"], kDeformModeNames, 255, "deformation mode")) rec.mode = static_cast<uint8_t>(*v);
        }
        const int reals = rec.mode <= 1 ? 3 : rec.mode == 2 ? 4 : 0;
        if (reals >= 3) {
          if (rec.mode == 1) rec.modeReals = {RoundReal(1, realSize_), RoundReal(1, realSize_), RoundReal(1, realSize_), 0};
          if (o["vector"]) r_.Reals(o["vector"], 3, realSize_, rec.modeReals.data(), "vector");
          else r_.Error(o, "a deformer gives its vector (vector: [x, y, z])");
        } else if (o["vector"]) {
          r_.Error(o["vector"], "this deformation mode takes no vector");
        }
        if (reals == 4) {
          if (o["radians"]) rec.modeReals[3] = r_.Real(o["radians"], realSize_, "radians").value_or(0);
          else if (o["degrees"]) rec.modeReals[3] = RoundReal(r_.Number(o["degrees"], "degrees").value_or(0) * kPi / 180.0, realSize_);
          else r_.Error(o, "a rotating deformer gives its angle (degrees: or radians:)");
        } else if (o["radians"] || o["degrees"]) {
          r_.Error(o["radians"] ? o["radians"] : o["degrees"], "only the rotate mode takes an angle");
        }
        if (o["channel"]) {
          if (auto v = Coded(o["channel"], kChannelNames, 3, "map channel")) flags |= static_cast<uint32_t>(*v) << kFlagChannelShift;
        }
        if (Flag(o, "noWrap")) flags |= kFlagFlipNormals;
        rec.ids = IdList(o["targets"], names, "targets");
        EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
        break;
      }
      default:
        break;
    }
  }

  // The rest placement: matrix: (12 reals, rows 0..2) or position, rotate (degrees about x, then
  // y, then z) and scale, composed as translation * rotation * scale.
  void Placement(const Node& o, ObjectRecord& rec) {
    if (const Node m = o["matrix"]) {
      if (o["position"] || o["rotate"] || o["scale"])
        r_.Error(m, "an object has either a matrix or position/rotate/scale");
      r_.Reals(m, 12, realSize_, rec.matrix.data(), "matrix");
      return;
    }
    double t[3] = {0, 0, 0}, a[3] = {0, 0, 0}, s[3] = {1, 1, 1};
    if (const Node n = o["position"]) Vector(n, t, "position");
    if (const Node n = o["rotate"]) Vector(n, a, "rotate");
    if (const Node n = o["scale"]) {
      if (n.IsScalar()) {
        s[0] = s[1] = s[2] = r_.Number(n, "scale").value_or(1);
      } else {
        Vector(n, s, "scale");
      }
    }
    double c[3], sn[3];
    for (int i = 0; i < 3; ++i) {
      c[i] = std::cos(a[i] * kPi / 180.0);
      sn[i] = std::sin(a[i] * kPi / 180.0);
    }
    // R = Rz * Ry * Rx
    const double rx[3][3] = {{1, 0, 0}, {0, c[0], -sn[0]}, {0, sn[0], c[0]}};
    const double ry[3][3] = {{c[1], 0, sn[1]}, {0, 1, 0}, {-sn[1], 0, c[1]}};
    const double rz[3][3] = {{c[2], -sn[2], 0}, {sn[2], c[2], 0}, {0, 0, 1}};
    double zy[3][3] = {}, r[3][3] = {};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) zy[i][j] += rz[i][k] * ry[k][j];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r[i][j] += zy[i][k] * rx[k][j];
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        double v = r[i][j] * s[j];
        if (std::fabs(v) < 1e-12) v = 0;
        rec.matrix[i * 4 + j] = RoundReal(v, realSize_);
      }
      rec.matrix[i * 4 + 3] = RoundReal(t[i], realSize_);
    }
  }

  void Vector(const Node& n, double* out, const char* what) {
    if (!n.IsSequence() || n.size() != 3) {
      r_.Error(n, std::string(what) + " must be a list of 3 numbers");
      return;
    }
    for (int i = 0; i < 3; ++i) out[i] = r_.Number(n[i], what).value_or(out[i]);
  }

  // ----- camera paths and tracks -----

  CameraPathRecord Camera(const Node& c, int id, std::vector<YAML::Mark>& keyMarks, SceneNames& names) {
    CameraPathRecord rec;
    rec.id = static_cast<uint8_t>(std::max(id, 0));
    std::optional<int> given;
    if (r_.ExpectMap(c, "a camera", kCameraKeys) && c["origin"]) given = Time(c["origin"], "origin").ms;
    names.cameraOrigins.push_back(given);
    const int origin = given.value_or(0);
    const Node keys = c.IsMap() ? c["keys"] : Node();
    if (!keys) return rec;
    if (!r_.ExpectList(keys, "keys")) return rec;
    if (keys.size() > 255) r_.Error(keys, "a camera path has at most 255 keys");
    CameraKeyValues values;
    values.fov = 60;
    values.target = {0, 0, 0};
    values.eye = {0, 0, RoundReal(-10, realSize_)};
    for (size_t k = 0; k < keys.size(); ++k) {
      const Node key = keys[k];
      keyMarks.push_back(key.Mark());
      CameraKeyRecord kr;
      if (!r_.ExpectMap(key, "a camera key", kCameraKeyKeys)) {
        rec.keys.push_back(kr);
        continue;
      }
      const CameraKeyValues previous = values;
      if (!key["time"]) r_.Error(key, "a key has a time");
      else kr.time = KeyTime(key["time"], origin, -32768, 32767);
      if (key["eye"]) r_.Reals(key["eye"], 3, realSize_, values.eye.data(), "eye");
      if (key["target"]) r_.Reals(key["target"], 3, realSize_, values.target.data(), "target");
      Int(key, "fov", 0, 255, values.fov);
      if (key["roll"] && key["rollUnits"]) r_.Error(key["rollUnits"], "a key has either roll (degrees) or rollUnits");
      if (key["roll"]) {
        double units = std::round(r_.Number(key["roll"], "roll").value_or(0) * 255.0 / 360.0);
        if (units < -32768 || units > 32767) r_.Error(key["roll"], "roll is outside -32768 to 32767 units of 1/255 turn");
        else values.roll = static_cast<int16_t>(units);
      }
      Int(key, "rollUnits", -32768, 32767, values.roll);
      kr.values = values;
      if (k > 0) {
        kr.mask = CameraChangeMask(previous, values, realSize_);
        if (key["mask"]) {
          uint8_t mask = 0;
          if (Int(key, "mask", 0, 255, mask)) {
            if ((mask & kr.mask) != kr.mask)
              r_.Error(key["mask"], "the mask leaves out a value that changes at this key");
            kr.mask = mask;
          }
        }
      } else if (key["mask"]) {
        r_.Error(key["mask"], "the first key stores every value and has no mask");
      }
      rec.keys.push_back(kr);
    }
    return rec;
  }

  int KeyTime(const Node& n, int origin, int low, int high) {
    const bool musical = n.IsScalar() && n.Scalar().find(':') != std::string::npos;
    TimeValue t = Time(n, "key time");
    if (!t.ok) return 0;
    int v = musical ? t.ms - origin : t.ms;
    if (v < low || v > high) {
      r_.Error(n, "key time " + std::to_string(v) + " is outside " + std::to_string(low) + " to " + std::to_string(high) +
                      (musical ? " (measured from the origin)" : ""));
      return 0;
    }
    return v;
  }

  ObjectTrackRecord Track(const Node& keys, const ObjectRecord& object, int origin, std::vector<YAML::Mark>& keyMarks) {
    ObjectTrackRecord rec;
    if (!keys || keys.IsNull()) return rec;
    if (!r_.ExpectList(keys, "keys")) return rec;
    if (keys.size() > 255) r_.Error(keys, "a track has at most 255 keys");
    ObjectKeyValues values;
    values.axis = {0, RoundReal(1, realSize_), 0};
    const float one = RoundReal(1, realSize_);
    values.scale = {one, one, one};
    values.color = object.color;
    for (size_t k = 0; k < keys.size(); ++k) {
      const Node key = keys[k];
      keyMarks.push_back(key.Mark());
      ObjectKeyRecord kr;
      if (!r_.ExpectMap(key, "an object key", kObjectKeyKeys)) {
        rec.keys.push_back(kr);
        continue;
      }
      const ObjectKeyValues previous = values;
      if (!key["time"]) r_.Error(key, "a key has a time");
      else kr.time = KeyTime(key["time"], origin, k == 0 ? 0 : -32768, k == 0 ? 65535 : 32767);
      if (key["position"]) r_.Reals(key["position"], 3, realSize_, values.position.data(), "position");
      if (key["axis"]) r_.Reals(key["axis"], 3, realSize_, values.axis.data(), "axis");
      Int(key, "angle", -32768, 32767, values.angle);
      if (const Node s = key["scale"]) {
        if (s.IsScalar()) {
          float v = r_.Real(s, realSize_, "scale").value_or(1);
          values.scale = {v, v, v};
        } else {
          r_.Reals(s, 3, realSize_, values.scale.data(), "scale");
        }
      }
      if (key["color"]) r_.Color(key["color"], 4, values.color.data(), "color");
      if (key["alpha"]) {
        if (auto v = r_.FractionByte(key["alpha"], "alpha")) values.color[3] = *v;
      }
      kr.values = values;
      if (k > 0) {
        kr.mask = ObjectChangeMask(previous, values, realSize_);
        if (key["mask"]) {
          uint16_t mask = 0;
          if (Int(key, "mask", 0, 65535, mask)) {
            if ((mask & kr.mask) != kr.mask)
              r_.Error(key["mask"], "the mask leaves out a value that changes at this key");
            kr.mask = mask;
          }
        }
      } else if (key["mask"]) {
        r_.Error(key["mask"], "the first key stores every value and has no mask");
      }
      rec.keys.push_back(kr);
    }
    return rec;
  }

  // ----- timeline -----

  void Timeline(const Node& list, ProductionRecords& p) {
    if (!list) return;
    if (!r_.ExpectList(list, "timeline")) return;
    for (size_t i = 0; i < list.size(); ++i) {
      marks_.timeline.push_back(list[i].Mark());
      p.timeline.push_back(Entry(list[i], p));
    }
  }

  // The 10 ms step holding a time.
  static int StepOf(int ms) { return ms >= 0 ? ms / kTimeStepMs : -((-ms + kTimeStepMs - 1) / kTimeStepMs); }

  TimelineRecord Entry(const Node& e, const ProductionRecords& p) {
    TimelineRecord rec;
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
      r_.Error(e, "a timeline entry must be a map of keys and values");
      return rec;
    }
    int kind = 0;
    if (!e["kind"]) r_.Error(e, "a timeline entry has a kind (rect, scene, clear, capture, echo, distort)");
    else if (auto v = Coded(e["kind"], kTimelineKindNames, 255, "timeline kind")) kind = *v;
    rec.kind = static_cast<uint8_t>(kind);
    std::vector<const char*> allowed = {"kind", "start", "end", "duration", "layer"};
    if (KindHasRects(kind)) allowed.insert(allowed.end(), {"rect", "toRect"});
    if (KindHasColors(kind)) allowed.insert(allowed.end(), {"color", "toColor", "blend"});
    if (kind >= 1 && kind <= 6)
      for (const char* const* k = kKindKeys[kind]; *k; ++k) allowed.push_back(*k);
    allowed.push_back(nullptr);
    r_.ExpectMap(e, "a timeline entry", allowed.data());

    // The window: start and end in ms (end exclusive), each rounded to the 10 ms step holding it.
    int startMs = 0, endMs = 0;
    if (!e["start"]) r_.Error(e, "a timeline entry has a start");
    else startMs = Time(e["start"], "start").ms;
    if (e["end"] && e["duration"]) r_.Error(e["duration"], "a timeline entry has either an end or a duration");
    if (e["end"]) endMs = Time(e["end"], "end").ms;
    else if (e["duration"]) endMs = startMs + Time(e["duration"], "duration").ms;
    else r_.Error(e, "a timeline entry has an end or a duration");
    const int a = StepOf(startMs), b = StepOf(endMs) - 1;
    if (a < 0 || a > 65535) r_.Error(e["start"] ? e["start"] : e, "start " + std::to_string(startMs) + " ms is outside 0 to 655359");
    if (b < 0 || b > 65535)
      r_.Error(e["end"] ? e["end"] : e, "end " + std::to_string(endMs) + " ms is outside 10 to 655360");
    rec.start = static_cast<uint16_t>(std::clamp(a, 0, 65535));
    rec.end = static_cast<uint16_t>(std::clamp(b, 0, 65535));
    rec.layer = 1;
    Int(e, "layer", 0, 255, rec.layer);

    if (KindHasRects(kind)) {
      rec.startRect = {0, 0, 639, 479};
      if (e["rect"]) Rect(e["rect"], rec.startRect);
      rec.endRect = rec.startRect;
      if (e["toRect"]) Rect(e["toRect"], rec.endRect);
    }
    if (KindHasColors(kind)) {
      rec.startColor = {255, 255, 255, 255};
      if (e["color"]) r_.Color(e["color"], 4, rec.startColor.data(), "color");
      rec.endColor = rec.startColor;
      if (e["toColor"]) r_.Color(e["toColor"], 4, rec.endColor.data(), "toColor");
      rec.blendSrc = 4;
      rec.blendDst = 5;
      if (const Node blend = e["blend"]) Blend(blend, rec);
    }
    switch (kind) {
      case 1:
        if (e["texture"]) {
          if (auto v = Ref(e["texture"], textures_, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
          rec.textured = 1;
        }
        ByteFlag(e, "textured", rec.textured);
        break;
      case 2:
        SceneView(e, rec, p);
        break;
      case 3:
        rec.clearColor = rec.clearDepth = 1;
        ByteFlag(e, "clearColor", rec.clearColor);
        ByteFlag(e, "clearDepth", rec.clearDepth);
        break;
      case 4:
      case 5:
      case 6:
        Int(e, "slot", 0, 255, rec.textureId);
        if (kind == 5) {
          rec.echoCount = 8;
          Int(e, "count", 0, 255, rec.echoCount);
          rec.echoSpread = RoundReal(1, realSize_);
          if (e["spread"]) rec.echoSpread = r_.Real(e["spread"], realSize_, "spread").value_or(1);
        }
        if (kind == 6) {
          if (!e["effect"]) r_.Error(e, "a distortion names its effect");
          else if (auto v = Coded(e["effect"], kEffectNames, 255, "distortion effect")) rec.effect = static_cast<uint8_t>(*v);
          rec.phaseFrom = 0;
          rec.phaseTo = RoundReal(1, realSize_);
          if (const Node ph = e["phase"]) {
            if (!ph.IsSequence() || ph.size() != 2) {
              r_.Error(ph, "phase: takes the phase at the start and at the end");
            } else {
              rec.phaseFrom = r_.Real(ph[0], realSize_, "phase").value_or(0);
              rec.phaseTo = r_.Real(ph[1], realSize_, "phase").value_or(0);
            }
          }
        }
        break;
      default:
        break;
    }
    return rec;
  }

  void Rect(const Node& n, StoredRect& out) {
    if (!n.IsSequence() || n.size() != 4) {
      r_.Error(n, "a rectangle is [left, top, right, bottom] (edges inclusive, 640 x 480 units)");
      return;
    }
    int16_t* v[4] = {&out.left, &out.top, &out.right, &out.bottom};
    for (int i = 0; i < 4; ++i)
      if (auto x = r_.Integer(n[i], -32768, 32767, "rectangle edge")) *v[i] = static_cast<int16_t>(*x);
  }

  void Blend(const Node& n, TimelineRecord& rec) {
    if (n.IsScalar()) {
      const std::string& s = n.Scalar();
      if (s == "alpha") rec.blendSrc = 4, rec.blendDst = 5;
      else if (s == "add") rec.blendSrc = 4, rec.blendDst = 1;
      else if (s == "opaque") rec.blendSrc = 1, rec.blendDst = 0;
      else if (s == "multiply") rec.blendSrc = 8, rec.blendDst = 0;
      else r_.Error(n, "unknown blend '" + s + "' (alpha, add, opaque, multiply, or [source, destination])");
      return;
    }
    if (!n.IsSequence() || n.size() != 2) {
      r_.Error(n, "blend: is alpha, add, opaque, multiply, or [source, destination]");
      return;
    }
    if (auto v = Coded(n[0], kBlendNames, 255, "blend factor")) rec.blendSrc = static_cast<uint8_t>(*v);
    if (auto v = Coded(n[1], kBlendNames, 255, "blend factor")) rec.blendDst = static_cast<uint8_t>(*v);
  }

  void SceneView(const Node& e, TimelineRecord& rec, const ProductionRecords& p) {
    int sceneIndex = -1;
    if (!e["scene"]) {
      r_.Error(e, "a scene view names its scene");
    } else if (auto v = Ref(e["scene"], scenes_, 0, 255, "scene")) {
      rec.sceneId = static_cast<uint8_t>(*v);
      for (size_t s = p.scenes.size(); s-- > 0;)
        if (p.scenes[s].id == *v) {
          sceneIndex = static_cast<int>(s);
          break;
        }
    }
    const SceneNames* names = sceneIndex >= 0 ? &sceneNames_[sceneIndex] : nullptr;
    static const NameIndex kNone;
    if (e["camera"]) {
      if (auto v = Ref(e["camera"], names ? names->cameras : kNone, 0, 255, "camera")) rec.cameraId = static_cast<uint8_t>(*v);
    } else if (names && !names->cameraIds.empty()) {
      rec.cameraId = static_cast<uint8_t>(std::max(names->cameraIds[0], 0));
    }
    if (e["anim"]) {
      if (auto v = Ref(e["anim"], names ? names->sets : kNone, 0, 255, "animation set")) rec.animSetId = static_cast<uint8_t>(*v);
    } else if (names && !names->setIds.empty()) {
      rec.animSetId = static_cast<uint8_t>(std::max(names->setIds[0], 0));
    }
    // The origin of the camera and the set this entry plays, when they have one.
    std::optional<int> cameraOrigin, setOrigin;
    if (names) {
      for (size_t c = 0; c < names->cameraIds.size() && c < names->cameraOrigins.size(); ++c)
        if (names->cameraIds[c] == rec.cameraId) cameraOrigin = names->cameraOrigins[c];
      for (size_t a = 0; a < names->setIds.size() && a < names->setOrigins.size(); ++a)
        if (names->setIds[a] == rec.animSetId) setOrigin = names->setOrigins[a];
    }
    // The window's first and last millisecond as stored.
    const int first = kTimeStepMs * rec.start, last = kTimeStepMs * rec.end + kTimeStepMs - 1;
    TimeRange(e, "cameraTime", cameraOrigin, first, last, rec.cameraTimeFrom, rec.cameraTimeTo);
    TimeRange(e, "animTime", setOrigin, first, last, rec.animTimeFrom, rec.animTimeTo);
  }

  // [from, to] in track units, or "clock": the track runs on the show clock, counted from the
  // origin of the camera or set (0 without one). Left out: the clock when there is an origin,
  // else [0, 1000].
  void TimeRange(const Node& entry, const char* key, std::optional<int> origin, int first, int last, int16_t& from,
                 int16_t& to) {
    const Node n = entry[key];
    const bool clock = n ? n.IsScalar() && n.Scalar() == "clock" : origin.has_value();
    int f = 0, t = 1000;
    if (clock) {
      f = first - origin.value_or(0);
      t = last - origin.value_or(0);
      if (f < -32768 || t > 32767) {
        r_.Error(n ? n : entry, std::string(key) + ": the window lies " + std::to_string(f) + " to " + std::to_string(t) +
                                    " ms from the origin, beyond the -32768 to 32767 of a track time");
        return;
      }
    } else if (n) {
      if (!n.IsSequence() || n.size() != 2) {
        r_.Error(n, std::string(key) + ": takes [from, to] in track units, or clock");
        return;
      }
      f = static_cast<int>(r_.Integer(n[0], -32768, 32767, key).value_or(0));
      t = static_cast<int>(r_.Integer(n[1], -32768, 32767, key).value_or(0));
    }
    from = static_cast<int16_t>(f);
    to = static_cast<int16_t>(t);
  }

 private:
  const CompileOptions& options_;
  SourceReader& r_;
  int realSize_ = 2;
  NameIndex pages_, textures_, scenes_;
  std::vector<SceneNames> sceneNames_;
  SourceMarks marks_;
  bool usesMusic_ = false;
};

// Offsets of the written blob's records mapped to the source positions that made them.
std::map<size_t, YAML::Mark> OffsetMarks(const ProductionRecords& decoded, const SourceMarks& m) {
  std::map<size_t, YAML::Mark> out;
  auto put = [&](size_t offset, const std::vector<YAML::Mark>& marks, size_t i) {
    if (i < marks.size()) out[offset] = marks[i];
  };
  for (size_t i = 0; i < decoded.pages.size(); ++i) {
    put(decoded.pages[i].offset, m.pages, i);
    for (size_t k = 0; k < decoded.pages[i].ops.size() && i < m.ops.size(); ++k) put(decoded.pages[i].ops[k].offset, m.ops[i], k);
  }
  for (size_t i = 0; i < decoded.textures.size(); ++i) put(decoded.textures[i].offset, m.textures, i);
  for (size_t s = 0; s < decoded.scenes.size() && s < m.scenes.size(); ++s) {
    const SceneRecord& scene = decoded.scenes[s];
    const SceneMarks& sm = m.scenes[s];
    out[scene.offset] = sm.scene;
    for (size_t i = 0; i < scene.lights.size(); ++i) put(scene.lights[i].offset, sm.lights, i);
    for (size_t i = 0; i < scene.objects.size(); ++i) put(scene.objects[i].offset, sm.objects, i);
    for (size_t c = 0; c < scene.cameraPaths.size(); ++c) {
      put(scene.cameraPaths[c].offset, sm.cameras, c);
      for (size_t k = 0; k < scene.cameraPaths[c].keys.size() && c < sm.cameraKeys.size(); ++k)
        put(scene.cameraPaths[c].keys[k].offset, sm.cameraKeys[c], k);
    }
    for (size_t a = 0; a < scene.animSets.size(); ++a) {
      put(scene.animSets[a].offset, sm.sets, a);
      for (size_t t = 0; t < scene.animSets[a].tracks.size() && a < sm.tracks.size(); ++t) {
        put(scene.animSets[a].tracks[t].offset, sm.tracks[a], t);
        for (size_t k = 0; k < scene.animSets[a].tracks[t].keys.size() && t < sm.trackKeys[a].size(); ++k)
          put(scene.animSets[a].tracks[t].keys[k].offset, sm.trackKeys[a][t], k);
      }
    }
  }
  for (size_t i = 0; i < decoded.timeline.size(); ++i) put(decoded.timeline[i].offset, m.timeline, i);
  return out;
}

YAML::Mark MarkAt(const std::map<size_t, YAML::Mark>& marks, size_t offset) {
  auto it = marks.upper_bound(offset);
  if (it == marks.begin()) return YAML::Mark();
  return std::prev(it)->second;
}

}  // namespace

bool CompileProductionSource(const std::string& text, const CompileOptions& options, CompiledProduction& out) {
  out = CompiledProduction{};
  SourceReader reader;
  Node root;
  try {
    root = YAML::Load(text);
  } catch (const YAML::DeepRecursion& e) {
    // The reader's own guard against a stack overflow; its message would only say "bad file".
    reader.Error(e.mark, FormatMessage("lists and maps are nested deeper than %d levels; the reader stops there",
                                       e.depth() - 1));
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  } catch (const YAML::Exception& e) {
    reader.Error(e.mark, e.msg);
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  if (!root || root.IsNull()) {
    reader.Error(YAML::Mark(), "the source is empty");
    out.diagnostics = std::move(reader.diagnostics);
    return false;
  }
  Compiler compiler(options, reader);
  bool ok = compiler.Run(root, out.records);
  out.usesMusicalPositions = compiler.usesMusic();
  compiler.FillIndex(out.index);
  out.index.realSize = out.records.realSize;
  if (ok) {
    std::vector<uint8_t> blob;
    ProductionError error;
    if (!WriteProduction(out.records, blob, &error)) {
      reader.Error(YAML::Mark(), error.message);
      ok = false;
    } else {
      ProductionRecords decoded;
      std::vector<ProductionDiagnostic> checks;
      const bool checked = CheckProduction(blob.data(), blob.size(), checks, &decoded);
      const std::map<size_t, YAML::Mark> marks = OffsetMarks(decoded, compiler.marks());
      for (const ProductionDiagnostic& d : checks) {
        const YAML::Mark mark = MarkAt(marks, d.offset);
        if (d.severity == ProductionDiagnostic::kError) reader.Error(mark, d.message);
        else reader.Warning(mark, d.message);
      }
      if (checked) out.blob = std::move(blob);
      ok = checked;
    }
  }
  std::stable_sort(reader.diagnostics.begin(), reader.diagnostics.end(),
                   [](const SourceDiagnostic& a, const SourceDiagnostic& b) {
                     return a.line != b.line ? a.line < b.line : a.column < b.column;
                   });
  out.diagnostics = std::move(reader.diagnostics);
  return ok;
}

}  // namespace vantoris
