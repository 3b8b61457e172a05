/*
 * Turns decoded production records into source text in one pass with a fixed order: header values,
 * pages, textures, scenes, timeline. DumpProductionSource builds a short-lived Dumper whose
 * section methods append to one shared stream, so call order is output order. Many values are left
 * out where the surrounding text already implies them, such as a light number equal to its index,
 * and written where they differ. Scene prepares the animation set keys before Anim reads them, and
 * counts tracks while it walks the objects. Numbers and texts go through FormatReal and QuoteText,
 * which decide how exactly they read back.
 */
#include "authoring/production_dump.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "authoring/source_names.h"
#include "loader/production_format.h"
#include "authoring/production_writer.h"
#include "model/scene.h"

namespace vantoris {

namespace {

// Fixed width of eight digits, so a value of 0x2000 prints as 0x00002000; with the prefix and the
// terminator that takes 11 of the 16 bytes.
std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08x", v);
  return buffer;
}

// The caller must supply at least count values; passing fewer than the array holds prints just its
// leading part, as Light does for the first three spot values.
std::string Reals(const float* values, int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += FormatReal(values[i]);
  }
  return text + "]";
}

// The count defaults to the whole array; Object passes 3 to print a four-part color without its
// last part.
template <class T, size_t N>
std::string Ints(const std::array<T, N>& values, size_t count = N) {
  std::string text = "[";
  for (size_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += std::to_string(static_cast<int>(values[i]));
  }
  return text + "]";
}

// A code without a name in the table falls back to its plain number, so unknown codes still reach
// the output instead of being dropped.
std::string Named(const NameTable& table, int code) {
  const char* name = table.Name(code);
  return name ? std::string(name) : std::to_string(code);
}

std::string Rect(const StoredRect& r) {
  return "[" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + "]";
}

// Keeps a reference to the records rather than a copy, so they must outlive the Dumper. Run is
// meant for one call per object, because the stream is not cleared between calls.
class Dumper {
 public:
  explicit Dumper(const ProductionRecords& p) : p_(p) {}

  std::string Run() {
    out_ << "# production source, dumped from a blob (ids by number)\n";
    out_ << "realSize: " << static_cast<int>(p_.realSize) << "\n";
    // An empty list can still carry a nonzero stored count. It gets its own key here because Pages
    // returns without output for an empty list; the textures and timeline below follow the same
    // rule.
    if (p_.pages.empty() && p_.pagesEmptyCount) out_ << "emptyPageCount: " << static_cast<int>(p_.pagesEmptyCount) << "\n";
    if (p_.textures.empty() && p_.texturesEmptyCount)
      out_ << "emptyTextureCount: " << static_cast<int>(p_.texturesEmptyCount) << "\n";
    if (p_.timeline.empty() && p_.timelineEmptyCount)
      out_ << "emptyTimelineCount: " << p_.timelineEmptyCount << "\n";
    if (p_.hasShowRecord) {
      out_ << "show: {";
      // The title keeps its UTF-8 bytes as they are, while the texture texts in Op use the default
      // and escape them.
      if (!p_.title.empty()) out_ << "title: " << QuoteText(p_.title, true) << ", ";
      out_ << "loop: " << p_.loopMs << ", end: " << p_.endMs << "}\n";
    }
    Pages();
    Textures();
    Scenes();
    Timeline();
    return out_.str();
  }

 private:
  void Pages() {
    if (p_.pages.empty()) return;
    out_ << "\npages:\n";
    for (const TexturePageRecord& page : p_.pages) {
      out_ << "  - id: " << static_cast<int>(page.id) << "\n";
      if (page.ops.empty()) {
        out_ << "    ops: []\n";
        if (page.opsEmptyCount) out_ << "    emptyOpCount: " << static_cast<int>(page.opsEmptyCount) << "\n";
        continue;
      }
      out_ << "    ops:\n";
      for (size_t k = 0; k < page.ops.size(); ++k) out_ << "      - " << Op(page.ops[k], k) << "\n";
    }
  }

  // Returns one op in its named form, or as nine raw bytes when no named form covers it. The
  // position is the index of the op in its page, needed to tell whether a text slot is the implied
  // one.
  static std::string Op(const TextureOpRecord& op, size_t position) {
    const uint8_t* b = op.bytes.data();
    auto n = [](uint8_t v) { return std::to_string(static_cast<int>(v)); };
    switch (b[0]) {
      case kOpCells: {
        // The seed is stored high byte first: bytes 0, 0, 1, 2 give 0 + 0 + 256 + 2 = 258.
        const uint32_t seed = (uint32_t{b[5]} << 24) | (uint32_t{b[6]} << 16) | (uint32_t{b[7]} << 8) | b[8];
        return "cells: {layer: " + n(b[1]) + ", channel: " + n(b[2]) + ", points: " + n(b[3]) + ", scale: " + n(b[4]) +
               ", seed: " + std::to_string(seed) + "}";
      }
      case kOpClear: {
        bool plain = true;
        // The short form shows the layer and nothing else, so bytes 2 to 8 must all be zero to use
        // it. One nonzero byte sends the op to the raw form below, which keeps it.
        for (int i = 2; i < 9; ++i) plain &= b[i] == 0;
        if (plain) return "clear: {layer: " + n(b[1]) + "}";
        break;
      }
      case kOpText: {
        // Font codes 0 to 7 are written as quoted names; larger ones stay numbers, which also
        // keeps a missing name from reaching the string constructor.
        std::string text = "text: {layer: " + n(b[1]) + ", font: " +
                           (b[2] <= 7 ? "\"" + std::string(kFontNames.Name(b[2])) + "\"" : n(b[2])) +
                           ", height: " + n(b[3]) + ", x: " + n(b[4]) + ", y: " + n(b[5]);
        if (b[6]) text += ", italic: " + n(b[6]);
        if (b[7]) text += ", bold: " + n(b[7]);
        // The implied slot is the op's index, capped at 255 to fit a byte: the third op with slot
        // 2 prints no slot, but with slot 0 it prints "slot: 0".
        if (b[8] != std::min<size_t>(position, 255)) text += ", slot: " + n(b[8]);
        return text + ", text: " + QuoteText(op.text) + "}";
      }
      case kOpColorize:
        // The two ends are interleaved in the record: bytes 3, 5 and 7 form the first triple and
        // 4, 6 and 8 the second.
        return "colorize: {layer: " + n(b[1]) + ", channel: " + n(b[2]) + ", from: [" + n(b[3]) + ", " + n(b[5]) + ", " +
               n(b[7]) + "], to: [" + n(b[4]) + ", " + n(b[6]) + ", " + n(b[8]) + "]}";
      default:
        break;
    }
    // Reached by unknown op codes and by a clear with extra bytes. The op code itself is the first
    // of the nine numbers.
    std::string text = "raw: [";
    for (int i = 0; i < 9; ++i) text += (i ? ", " : "") + n(b[i]);
    return text + "]";
  }

  void Textures() {
    if (p_.textures.empty()) return;
    out_ << "\ntextures:\n";
    for (const TextureRecord& t : p_.textures) {
      out_ << "  - {id: " << static_cast<int>(t.id()) << ", page: " << static_cast<int>(t.pageId())
           << ", layer: " << static_cast<int>(t.layer());
      // One nonzero byte prints all three, so each keeps its place in the list.
      if (t.bytes[2] || t.bytes[3] || t.bytes[4])
        out_ << ", reserved: [" << int{t.bytes[2]} << ", " << int{t.bytes[3]} << ", " << int{t.bytes[4]} << "]";
      out_ << "}\n";
    }
  }

  void Scenes() {
    if (p_.scenes.empty()) return;
    out_ << "\nscenes:\n";
    for (const SceneRecord& scene : p_.scenes) Scene(scene);
  }

  void Scene(const SceneRecord& scene) {
    out_ << "  - id: " << static_cast<int>(scene.id) << "\n";
    if (scene.fogEnabled) {
      out_ << "    fog: {color: " << Ints(scene.fogColor) << ", density: " << FormatReal(scene.fogDensity);
      // Enabled is implied as 1 by the fog line itself, so just other nonzero values are spelled
      // out. With 0 the whole fog line is absent.
      if (scene.fogEnabled != 1) out_ << ", enabled: " << static_cast<int>(scene.fogEnabled);
      out_ << "}\n";
    }
    if (!scene.lights.empty()) {
      out_ << "    lights:\n";
      for (size_t l = 0; l < scene.lights.size(); ++l) Light(scene.lights[l], l);
    }
    // Sets are keyed by id where ids are unique, by generated names otherwise.
    std::map<int, int> setIdCount;
    // Counts first, since whether an id is unique is known only after all sets have been seen.
    for (const AnimSetRecord& set : scene.animSets) ++setIdCount[set.id];
    setKeys_.clear();
    bool named = false;
    for (size_t a = 0; a < scene.animSets.size(); ++a) {
      const bool unique = setIdCount[scene.animSets[a].id] == 1;
      named |= !unique;
      setKeys_.push_back(unique ? std::to_string(scene.animSets[a].id) : "set" + std::to_string(a));
    }
    // One repeated id switches every set of the scene to a generated name, so the two styles never
    // mix: ids 3, 3, 5 give set0, set1, set2, not set0, set1, 5.
    if (named)
      for (size_t a = 0; a < scene.animSets.size(); ++a) setKeys_[a] = "set" + std::to_string(a);

    if (scene.objects.empty()) {
      out_ << "    objects: []\n";
      if (scene.objectsEmptyCount) out_ << "    emptyObjectCount: " << scene.objectsEmptyCount << "\n";
    } else {
      out_ << "    objects:\n";
      // Tracks are numbered over animated objects alone. For an animated object, an unanimated one
      // and another animated one, Anim gets track 0 and then track 1; advancing for the middle
      // object would attach the wrong keys.
      size_t track = 0;
      for (const ObjectRecord& o : scene.objects) {
        Object(o);
        if (!IsUnanimatedType(o.type())) Anim(scene, track++);
      }
    }
    if (!scene.cameraPaths.empty()) {
      out_ << "    cameras:\n";
      for (const CameraPathRecord& c : scene.cameraPaths) Camera(c);
    }
    if (!scene.animSets.empty()) {
      out_ << "    animSets:\n";
      for (size_t a = 0; a < scene.animSets.size(); ++a) {
        out_ << "      - {";
        // Generated keys need a name line here, since the id no longer identifies the set that the
        // anim blocks refer to.
        if (named) out_ << "name: " << setKeys_[a] << ", ";
        out_ << "id: " << static_cast<int>(scene.animSets[a].id) << "}\n";
      }
    }
  }

  void Light(const LightRecord& l, size_t index) {
    out_ << "      - {type: " << Named(kLightTypeNames, l.type);
    // The implied number is the light's index in the scene, capped at 255.
    if (l.number != std::min<size_t>(index, 255)) out_ << ", number: " << static_cast<int>(l.number);
    out_ << ", ambient: " << Ints(l.ambient) << ", diffuse: " << Ints(l.diffuse)
         << ", position: " << Reals(l.position.data(), 3);
    // Type 0 prints no attenuation, and type 2 adds the spot values: three for the direction, then
    // exponent and cutoff.
    if (l.type >= 1) out_ << ", attenuation: " << Reals(l.attenuation.data(), 3);
    if (l.type == 2)
      out_ << ", spot: {direction: " << Reals(l.spot.data(), 3) << ", exponent: " << FormatReal(l.spot[3])
           << ", cutoff: " << FormatReal(l.spot[4]) << "}";
    out_ << "}\n";
  }

  void Object(const ObjectRecord& o) {
    const int type = o.type();
    const bool deformer = type == kTypeDeformer;
    const uint32_t f = o.typeFlags;
    // Collects the flag bits that other lines of this object already express. Whatever remains
    // goes out as "flags", so a bit must be listed here only if some line below makes it visible;
    // otherwise it would vanish from the dump.
    uint32_t derived = kFlagFlipNormals | kFlagColorR | kFlagColorG | kFlagColorB | kFlagColorA | kFlagSkipByte |
                       kFlagTexture2 | kFlagTexNoSwap | kFlagTexMirror0 | kFlagTexMirror1;
    // A deformer prints its channel, so those two bits are covered. Its map, repeat and offset
    // lines appear whether or not their flag bits are set, so these bits say something extra and
    // stay out of the derived set.
    if (deformer) derived |= 3u << kFlagChannelShift;
    else derived |= kFlagTextured | kFlagRepeat0 | kFlagRepeat1 | kFlagOffset0 | kFlagOffset1;
    const std::string in = "        ";
    out_ << "      - type: " << Named(kObjectTypeNames, type) << "\n";
    out_ << in << "id: " << o.id << "\n";
    if (o.parentId != -1) out_ << in << "parent: " << o.parentId << "\n";
    // The low eight bits are masked off too, leaving just the bits above them that no other line
    // accounts for.
    if (const uint32_t extra = f & ~0xFFu & ~derived) out_ << in << "flags: " << Hex(extra) << "\n";
    if (deformer) out_ << in << "map: " << static_cast<int>(o.textureId) << "\n";
    else if (f & kFlagTextured) out_ << in << "texture: " << static_cast<int>(o.textureId) << "\n";
    if (f & kFlagTexture2) out_ << in << "texture2: " << static_cast<int>(o.texture2Id) << "\n";
    // Four neighbouring bits, starting at bit 11, tell which color parts are present. All four
    // print as a list of four and the lowest three as a list of three; other mixes name their
    // parts, so 0x5 gives "{r: .., b: ..}".
    const uint32_t colorBits = (f >> 11) & 0xF;
    if (colorBits == 0xF) {
      out_ << in << "color: " << Ints(o.color) << "\n";
    } else if (colorBits == 0x7) {
      out_ << in << "color: " << Ints(o.color, 3) << "\n";
    } else if (colorBits) {
      out_ << in << "color: {";
      const char* names[4] = {"r", "g", "b", "a"};
      bool first = true;
      for (int c = 0; c < 4; ++c)
        if (colorBits & (1u << c)) {
          out_ << (first ? "" : ", ") << names[c] << ": " << static_cast<int>(o.color[c]);
          first = false;
        }
      out_ << "}\n";
    }
    if (f & kFlagSkipByte) out_ << in << "skippedByte: " << static_cast<int>(o.skippedByte) << "\n";
    // Writes two related bytes under one key when both flags are set, or under separate keys when
    // one is. A deformer gets the pair regardless of flags. The int{} conversions matter: a
    // uint8_t sent to the stream would print as a character.
    auto pair = [&](const char* both, const char* first, const char* second, uint8_t a, uint8_t b, uint32_t bitA,
                    uint32_t bitB) {
      if (deformer || ((f & bitA) && (f & bitB))) {
        out_ << in << both << ": [" << int{a} << ", " << int{b} << "]\n";
        return;
      }
      if (f & bitA) out_ << in << first << ": " << int{a} << "\n";
      if (f & bitB) out_ << in << second << ": " << int{b} << "\n";
    };
    pair("texRepeat", "texRepeat0", "texRepeat1", o.texRepeat0, o.texRepeat1, kFlagRepeat0, kFlagRepeat1);
    pair("texOffset", "texOffset0", "texOffset1", o.texOffset0, o.texOffset1, kFlagOffset0, kFlagOffset1);
    if (f & kFlagTexNoSwap) out_ << in << "texNoSwap: true\n";
    if (f & kFlagTexMirror0) out_ << in << "texMirror0: true\n";
    if (f & kFlagTexMirror1) out_ << in << "texMirror1: true\n";
    // The same flag bit has a different key for deformers.
    if (f & kFlagFlipNormals) out_ << in << (deformer ? "noWrap" : "flipNormals") << ": true\n";
    Params(o, in);
    if (IsMeshType(type)) out_ << in << "matrix: " << Reals(o.matrix.data(), 12) << "\n";
  }

  void IdList(const char* key, const ObjectRecord& o, const std::string& in) {
    out_ << in << key << ": [";
    for (size_t i = 0; i < o.ids.size(); ++i) out_ << (i ? ", " : "") << o.ids[i];
    out_ << "]\n";
    // Keeps a nonzero stored count that an empty list would otherwise lose.
    if (o.ids.empty() && o.idsEmptyCount) out_ << in << "emptyIdCount: " << o.idsEmptyCount << "\n";
  }

  // The params slots change meaning with the type: slot 1 is segments for a sphere but divisions
  // for a cylinder. A new type needs its own case, as the default prints nothing.
  void Params(const ObjectRecord& o, const std::string& in) {
    auto kv = [&](const char* key, long v) { out_ << in << key << ": " << v << "\n"; };
    switch (o.type()) {
      case kTypeSphere:
        kv("rings", o.params[0]);
        kv("segments", o.params[1]);
        break;
      case kTypeCylinder:
        kv("segments", o.params[0]);
        kv("divisions", o.params[1]);
        kv("caps", o.params[2]);
        break;
      case kTypeCone:
        kv("segments", o.params[0]);
        kv("closed", o.params[1]);
        break;
      case kTypeArc:
        kv("segments", o.params[0]);
        kv("angle", o.params[1]);
        break;
      case kTypeSweep:
        kv("path", o.params[0]);
        kv("profile", o.params[1]);
        break;
      case kTypeLine:
        kv("segments", o.params[0]);
        break;
      case kTypeGrid:
        kv("columns", o.params[0]);
        kv("rows", o.params[1]);
        break;
      case kTypeMerge:
        IdList("members", o, in);
        break;
      case kTypeSubdivide:
      case kTypeSubdivideLinear:
      case kTypeSmooth:
        kv("repeat", o.repeatCount);
        IdList("targets", o, in);
        break;
      case kTypeDiscarded:
        kv("byte", o.discardedByte);
        out_ << in << "words: [" << o.discardedWords[0] << ", " << o.discardedWords[1] << "]\n";
        out_ << in << "reals: " << Reals(o.discardedReals.data(), 12) << "\n";
        break;
      case kTypeDeformer:
        out_ << in << "mode: " << Named(kDeformModeNames, o.mode) << "\n";
        // Modes 0 to 2 use the first three reals as a vector, and mode 2 takes the fourth as
        // radians.
        if (o.mode <= 2) out_ << in << "vector: " << Reals(o.modeReals.data(), 3) << "\n";
        if (o.mode == 2) out_ << in << "radians: " << FormatReal(o.modeReals[3]) << "\n";
        out_ << in << "channel: " << Named(kChannelNames, (o.typeFlags >> kFlagChannelShift) & 3) << "\n";
        IdList("targets", o, in);
        break;
      default:
        break;
    }
  }

  // Writes the keys of one animated object, grouped by set. The track index comes from Scene and
  // setKeys_ must already be filled for that scene.
  void Anim(const SceneRecord& scene, size_t track) {
    bool any = false;
    // Looks ahead through the sets so that an object without keys gets no empty "anim:" heading.
    for (const AnimSetRecord& set : scene.animSets) any |= track < set.tracks.size() && !set.tracks[track].keys.empty();
    if (!any) return;
    out_ << "        anim:\n";
    for (size_t a = 0; a < scene.animSets.size(); ++a) {
      const ObjectTrackRecord& t = scene.animSets[a].tracks[track];
      if (t.keys.empty()) continue;
      out_ << "          " << setKeys_[a] << ":\n";
      for (size_t k = 0; k < t.keys.size(); ++k) {
        const ObjectKeyRecord& key = t.keys[k];
        const ObjectKeyValues& v = key.values;
        out_ << "            - {time: " << key.time;
        // The first key has no predecessor to compare with, so all 14 value bits count as shown.
        uint16_t shown = 0x3FFF;
        if (k > 0) {
          const uint16_t computed = ObjectChangeMask(t.keys[k - 1].values, v, p_.realSize);
          // The mask is written only when it differs from the one computed against the previous
          // key. What is printed follows the stored mask, and one bit brings out its whole group:
          // 0x41 prints all of position plus the angle.
          if (key.mask != computed) out_ << ", mask: " << key.mask;
          shown = key.mask;
        }
        if (shown & 0x7) out_ << ", position: " << Reals(v.position.data(), 3);
        if (shown & 0x38) out_ << ", axis: " << Reals(v.axis.data(), 3);
        if (shown & 0x40) out_ << ", angle: " << v.angle;
        if (shown & 0x380) out_ << ", scale: " << Reals(v.scale.data(), 3);
        if (shown & 0x3C00) out_ << ", color: " << Ints(v.color);
        out_ << "}\n";
      }
    }
  }

  void Camera(const CameraPathRecord& c) {
    out_ << "      - id: " << static_cast<int>(c.id) << "\n";
    if (c.keys.empty()) {
      out_ << "        keys: []\n";
      return;
    }
    out_ << "        keys:\n";
    for (size_t k = 0; k < c.keys.size(); ++k) {
      const CameraKeyRecord& key = c.keys[k];
      const CameraKeyValues& v = key.values;
      out_ << "          - {time: " << key.time;
      // Same scheme as in Anim, with eight bits: the first key shows everything, later keys what
      // their stored mask names, with any bit of 0x1C printing the full eye and any of 0xE0 the
      // full target.
      uint8_t shown = 0xFF;
      if (k > 0) {
        const uint8_t computed = CameraChangeMask(c.keys[k - 1].values, v, p_.realSize);
        if (key.mask != computed) out_ << ", mask: " << static_cast<int>(key.mask);
        shown = key.mask;
      }
      if (shown & kCameraFov) out_ << ", fov: " << static_cast<int>(v.fov);
      if (shown & kCameraRoll) out_ << ", rollUnits: " << v.roll;
      if (shown & 0x1C) out_ << ", eye: " << Reals(v.eye.data(), 3);
      if (shown & 0xE0) out_ << ", target: " << Reals(v.target.data(), 3);
      out_ << "}\n";
    }
  }

  void Timeline() {
    if (p_.timeline.empty()) return;
    out_ << "\ntimeline:\n";
    for (const TimelineRecord& e : p_.timeline) Entry(e);
  }

  void Entry(const TimelineRecord& e) {
    const std::string in = "    ";
    out_ << "  - kind: " << Named(kTimelineKindNames, e.kind) << "\n";
    out_ << in << "start: " << 10 * static_cast<int>(e.start) << "\n";
    // Times are stored in steps of ten and the stored end is the last step included, hence the
    // added one: start 50 and end 99 print as 500 and 1000, which is also the start of an entry
    // stored at 100.
    out_ << in << "end: " << 10 * (static_cast<int>(e.end) + 1) << "\n";
    if (e.layer != 1) out_ << in << "layer: " << static_cast<int>(e.layer) << "\n";
    if (KindHasRects(e.kind)) {
      out_ << in << "rect: " << Rect(e.startRect) << "\n";
      // Without a toRect line the end equals the start; toColor below works the same way.
      if (!(e.endRect == e.startRect)) out_ << in << "toRect: " << Rect(e.endRect) << "\n";
    }
    if (KindHasColors(e.kind)) {
      out_ << in << "color: " << Ints(e.startColor) << "\n";
      if (e.endColor != e.startColor) out_ << in << "toColor: " << Ints(e.endColor) << "\n";
      out_ << in << "blend: [" << Named(kBlendNames, e.blendSrc) << ", " << Named(kBlendNames, e.blendDst) << "]\n";
    }
    switch (e.kind) {
      case 1: {
        // A texture line implies textured 1 and its absence implies 0. Textured 0 with id 5
        // therefore prints both "texture: 5" and "textured: 0", while textured 1 with id 0 prints
        // just "texture: 0".
        const bool texture = e.textured || e.textureId;
        if (texture) out_ << in << "texture: " << static_cast<int>(e.textureId) << "\n";
        if (e.textured != (texture ? 1 : 0)) out_ << in << "textured: " << static_cast<int>(e.textured) << "\n";
        break;
      }
      case 2:
        out_ << in << "scene: " << int{e.sceneId} << "\n" << in << "camera: " << int{e.cameraId} << "\n"
             << in << "anim: " << int{e.animSetId} << "\n";
        out_ << in << "cameraTime: [" << e.cameraTimeFrom << ", " << e.cameraTimeTo << "]\n";
        out_ << in << "animTime: [" << e.animTimeFrom << ", " << e.animTimeTo << "]\n";
        break;
      case 3:
        out_ << in << "clearColor: " << int{e.clearColor} << "\n" << in << "clearDepth: " << int{e.clearDepth} << "\n";
        break;
      case 4:
      case 5:
      case 6:
        // These kinds print the textureId field under the key "slot".
        out_ << in << "slot: " << int{e.textureId} << "\n";
        if (e.kind == 5)
          out_ << in << "count: " << int{e.echoCount} << "\n" << in << "spread: " << FormatReal(e.echoSpread) << "\n";
        if (e.kind == 6)
          out_ << in << "effect: " << Named(kEffectNames, e.effect) << "\n"
               << in << "phase: [" << FormatReal(e.phaseFrom) << ", " << FormatReal(e.phaseTo) << "]\n";
        break;
      default:
        break;
    }
  }

  const ProductionRecords& p_;
  std::ostringstream out_;
  // Keys of the current scene's animation sets, by set index; rebuilt by Scene for each scene.
  std::vector<std::string> setKeys_;
};

}  // namespace

std::string FormatReal(float value) {
  if (!std::isfinite(value)) {
    uint32_t bits;
    // Copies the bits because a decimal cannot carry a NaN payload; positive infinity becomes
    // "!f32 0x7f800000".
    std::memcpy(&bits, &value, sizeof bits);
    return "!f32 " + Hex(bits);
  }
  char buffer[32];
  // Tries more digits until the text reads back to the same bits; nine significant digits are
  // enough for any finite float. One third stops at eight, as 0.33333334. Exponents can appear, as
  // in 1e+06.
  for (int precision = 1; precision <= 9; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
    float back = std::strtof(buffer, nullptr);
    // Comparing bits rather than values keeps -0 distinct from 0.
    if (std::memcmp(&back, &value, sizeof value) == 0) break;
  }
  return buffer;
}

std::string QuoteText(const std::string& bytes, bool keepUtf8) {
  std::string text = "\"";
  for (char ch : bytes) {
    // Where char is signed, bytes from 0x80 up would be negative and fail the range tests below,
    // so the comparison uses the unsigned value.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += ch;
    } else if ((c >= 0x20 && c < 0x7F) || (keepUtf8 && c >= 0x80)) {
      text += ch;
    } else {
      // Also covers 0x7F, in both modes. A tab becomes \x09, always with two digits.
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02x", c);
      text += buffer;
    }
  }
  return text + "\"";
}

std::string DumpProductionSource(const ProductionRecords& records) { return Dumper(records).Run(); }

}  // namespace vantoris
