// The byte layout of a production blob, written once. Every Transfer* function below runs over
// either archive: the reading one (production_format.cpp, which the show links) fills the record
// from the blob, the writing one (the tools' production_writer.cpp) emits the record. Conditions
// only look at fields transferred before them, so both directions agree.
//
// An archive provides: kReading; Value(x) for each stored type; Values(array); Text(string, length);
// Narrow<Stored>(int&, what); Fail(what) and FailAt(offset, what); ok(); offset(); remaining();
// set_realSize / realSize; and a `path` (from ArchiveBase): a RecordPath, or a NoRecordPath where
// messages need not name the record.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "loader/data_reader.h"
#include "base/format_message.h"
#include "loader/production_format.h"
#include "model/scene.h"

// Internal to each file that includes it: the reader and the writer each compile their own copy.
namespace vantoris::transfer {
namespace {

// Where in the blob an archive is, for messages: "scene[1] (id 4), object[3] (id 12)".
class RecordPath {
 public:
  struct Frame {
    const char* label;
    int index;  // -1: a single record, no index
    int id;     // INT_MIN: no id known (yet)
  };
  void Push(const char* label, int index) { frames_.push_back({label, index, INT_MIN}); }
  void Pop() { frames_.pop_back(); }
  void SetId(int id) {
    if (!frames_.empty()) frames_.back().id = id;
  }
  std::string Describe() const {
    std::string text;
    for (const Frame& f : frames_) {
      if (!text.empty()) text += ", ";
      text += f.label;
      if (f.index >= 0) text += FormatMessage("[%d]", f.index);
      if (f.id != INT_MIN) text += FormatMessage(" (id %d)", f.id);
    }
    return text.empty() ? "header" : text;
  }

 private:
  std::vector<Frame> frames_;
};

// The same interface for an archive whose messages give only the fault (with its offset), not the
// record: the show reads its own blob, checked when it was built, and need not carry the naming.
class NoRecordPath {
 public:
  void Push(const char*, int) {}
  void Pop() {}
  void SetId(int) {}
};

template <class Path = RecordPath>
class ArchiveBase {
 public:
  Path path;
  bool ok() const { return !failed_; }
  const ProductionError& error() const { return error_; }
  // Records the first fault: "<path>: <what>", or just "<what>" without a RecordPath.
  void FailAt(size_t offset, const std::string& what) {
    if (failed_) return;
    failed_ = true;
    error_.offset = offset;
    if constexpr (std::is_same_v<Path, RecordPath>)
      error_.message = path.Describe() + ": " + what;
    else
      error_.message = what;
  }

 protected:
  bool failed_ = false;
  ProductionError error_;
};

// Names the record being transferred for the duration of a scope.
template <class Io>
class Scope {
 public:
  Scope(Io& io, const char* label, int index = -1) : io_(io) { io_.path.Push(label, index); }
  ~Scope() { io_.path.Pop(); }
  void SetId(int id) { io_.path.SetId(id); }

 private:
  Io& io_;
};

// Refuses a count of n records of at least minBytes each that cannot fit the data left. One copy
// for all types of count.
template <class Io>
size_t FittingCount(Io& io, int n, size_t countOffset, size_t minBytes, const char* what) {
  if (static_cast<size_t>(n) * minBytes > io.remaining()) {
    io.FailAt(countOffset, FormatMessage("%s count %d runs past the end of the data", what, n));
    return 0;
  }
  return static_cast<size_t>(n);
}

// Reads a list's count: the number of records, or 0 for none (a signed count below 1, kept in
// emptyCount) and after a fault. One copy for each stored type of count, not for each list.
template <class Count, class Io>
size_t ReadCount(Io& io, Count& emptyCount, size_t minBytes, const char* what) {
  const size_t countOffset = io.offset();
  Count n = 0;
  io.Value(n);
  if (!io.ok()) return 0;
  if (n < 1) {
    emptyCount = n;
    return 0;
  }
  return FittingCount(io, n, countOffset, minBytes, what);
}

// A counted list. Count is the stored type of the count; a signed count below 1 means none and is
// kept in emptyCount. minBytes is the least a record can occupy, to refuse impossible counts before
// making room for them.
template <class Count, class Io, class T, class F>
void TransferList(Io& io, std::vector<T>& items, Count& emptyCount, size_t minBytes, const char* what,
                  const char* label, F&& each) {
  if (!io.ok()) return;
  if constexpr (Io::kReading) {
    const size_t n = ReadCount(io, emptyCount, minBytes, what);
    std::vector<T>(n).swap(items);  // made at its size: nothing to move
    if (n == 0) return;
  } else {
    Count n = 0;
    if (items.empty()) {
      if (emptyCount >= 1) {
        io.Fail(FormatMessage("an empty %s list cannot be stored with the count %d", what, static_cast<int>(emptyCount)));
        return;
      }
      n = emptyCount;
    } else if (items.size() > static_cast<size_t>(std::numeric_limits<Count>::max())) {
      io.Fail(FormatMessage("%zu %ss do not fit a count of at most %d", items.size(), what,
                     static_cast<int>(std::numeric_limits<Count>::max())));
      return;
    } else {
      n = static_cast<Count>(items.size());
    }
    io.Value(n);
  }
  // By pointer: nothing here changes the list's length.
  for (T* item = items.data(), *end = item + items.size(); item != end && io.ok(); ++item) {
    Scope<Io> scope(io, label, static_cast<int>(item - items.data()));
    each(*item, scope);
  }
}

// Same for unsigned counts, which have no "none" values besides 0.
template <class Io, class T, class F>
void TransferU8List(Io& io, std::vector<T>& items, size_t minBytes, const char* what, const char* label,
                    F&& each) {
  uint8_t unused = 0;
  TransferList<uint8_t>(io, items, unused, minBytes, what, label, each);
}

template <class Io>
void TransferIdList(Io& io, std::vector<int16_t>& ids, int16_t& emptyCount) {
  TransferList<int16_t>(io, ids, emptyCount, 2, "id", "id", [&](int16_t& id, Scope<Io>&) { io.Value(id); });
}

template <class Io>
void TransferTextureOp(Io& io, TextureOpRecord& op) {
  op.offset = static_cast<uint32_t>(io.offset());
  io.Values(op.bytes);
  if (op.bytes[0] != kOpText) return;
  uint8_t length = 0;
  if constexpr (!Io::kReading) {
    if (op.text.size() > 255) {
      io.Fail(FormatMessage("a text of %zu bytes is longer than 255", op.text.size()));
      return;
    }
    length = static_cast<uint8_t>(op.text.size());
  }
  io.Value(length);
  io.Text(op.text, length);
}

template <class Io>
void TransferPage(Io& io, TexturePageRecord& page, Scope<Io>& scope) {
  page.offset = static_cast<uint32_t>(io.offset());
  io.Value(page.id);
  scope.SetId(page.id);
  TransferList<int8_t>(io, page.ops, page.opsEmptyCount, 9, "operation", "operation",
                       [&](TextureOpRecord& op, Scope<Io>&) { TransferTextureOp(io, op); });
}

template <class Io>
void TransferLight(Io& io, LightRecord& light) {
  light.offset = static_cast<uint32_t>(io.offset());
  io.Value(light.number);
  io.Value(light.type);
  io.Values(light.ambient);
  io.Values(light.diffuse);
  io.Values(light.position);
  if (light.type >= 1) io.Values(light.attenuation);
  if (light.type == 2) io.Values(light.spot);
}

template <class Io>
void TransferObject(Io& io, ObjectRecord& o, Scope<Io>& scope) {
  o.offset = static_cast<uint32_t>(io.offset());
  io.Value(o.typeFlags);
  io.Value(o.id);
  io.Value(o.parentId);
  scope.SetId(o.id);
  const uint32_t flags = o.typeFlags;
  const int type = o.type();
  const bool deformer = type == kTypeDeformer;
  if ((flags & kFlagTextured) || deformer) io.Value(o.textureId);
  for (int c = 0; c < 4; ++c)
    if (flags & (kFlagColorR << c)) io.Value(o.color[c]);
  if (flags & kFlagSkipByte) io.Value(o.skippedByte);
  if (flags & kFlagTexture2) io.Value(o.texture2Id);
  if ((flags & kFlagRepeat0) || deformer) io.Value(o.texRepeat0);
  if ((flags & kFlagRepeat1) || deformer) io.Value(o.texRepeat1);
  if ((flags & kFlagOffset0) || deformer) io.Value(o.texOffset0);
  if ((flags & kFlagOffset1) || deformer) io.Value(o.texOffset1);

  switch (type) {
    case kTypeSphere:
    case kTypeCone:
    case kTypeGrid:
      io.template Narrow<uint8_t>(o.params[0], "parameter a");
      io.template Narrow<uint8_t>(o.params[1], "parameter b");
      break;
    case kTypeCylinder:
      io.template Narrow<uint8_t>(o.params[0], "parameter a");
      io.template Narrow<uint8_t>(o.params[1], "parameter b");
      io.template Narrow<uint8_t>(o.params[2], "parameter c");
      break;
    case kTypeArc:
      io.template Narrow<uint8_t>(o.params[0], "parameter a");
      io.template Narrow<int16_t>(o.params[1], "parameter b");
      break;
    case kTypeSweep:
      io.template Narrow<int16_t>(o.params[0], "parameter a");
      io.template Narrow<int16_t>(o.params[1], "parameter b");
      break;
    case kTypeLine:
      io.template Narrow<uint8_t>(o.params[0], "parameter a");
      break;
    case kTypeSubdivide:
    case kTypeSubdivideLinear:
    case kTypeSmooth:
      io.Value(o.repeatCount);
      TransferIdList(io, o.ids, o.idsEmptyCount);
      break;
    case kTypeDiscarded:
      io.Value(o.discardedByte);
      io.Values(o.discardedWords);
      io.Values(o.discardedReals);
      break;
    case kTypeDeformer: {
      io.Value(o.mode);
      int reals = o.mode <= 1 ? 3 : o.mode == 2 ? 4 : 0;
      for (int i = 0; i < reals; ++i) io.Value(o.modeReals[i]);
      TransferIdList(io, o.ids, o.idsEmptyCount);
      break;
    }
    default:
      break;
  }
  if (IsMeshType(type)) io.Values(o.matrix);
  if (type == kTypeMerge) TransferIdList(io, o.ids, o.idsEmptyCount);
}

// Stored bit patterns of two reals, for change-mask comparisons.
inline bool SameReal(float a, float b, int realSize) { return StoredFromReal(a, realSize) == StoredFromReal(b, realSize); }

template <class Io>
void CheckUnchanged(Io& io, bool same, const char* what) {
  if (!same) io.Fail(FormatMessage("%s changes but its change-mask bit is clear", what));
}

template <class Io>
void TransferCameraValue(Io& io, CameraKeyValues& v, int bit) {
  if (bit == 0)
    io.Value(v.fov);
  else if (bit == 1)
    io.Value(v.roll);
  else if (bit < 5)
    io.Value(v.eye[bit - 2]);
  else
    io.Value(v.target[bit - 5]);
}

inline bool CameraValueSame(const CameraKeyValues& a, const CameraKeyValues& b, int bit, int realSize) {
  if (bit == 0) return a.fov == b.fov;
  if (bit == 1) return a.roll == b.roll;
  if (bit < 5) return SameReal(a.eye[bit - 2], b.eye[bit - 2], realSize);
  return SameReal(a.target[bit - 5], b.target[bit - 5], realSize);
}

inline const char* const kCameraValueNames[8] = {"fov", "roll", "eye x", "eye y", "eye z", "target x", "target y", "target z"};

template <class Io>
void TransferCameraPath(Io& io, CameraPathRecord& path, Scope<Io>& scope) {
  path.offset = static_cast<uint32_t>(io.offset());
  io.Value(path.id);
  scope.SetId(path.id);
  const size_t minKey = 3;
  TransferU8List(io, path.keys, minKey, "camera key", "key", [&](CameraKeyRecord& key, Scope<Io>&) {
    key.offset = static_cast<uint32_t>(io.offset());
    io.Value(key.time);
    const size_t index = &key - path.keys.data();
    if (index == 0) {
      io.Value(key.values.fov);
      io.Value(key.values.roll);
      io.Values(key.values.eye);
      io.Values(key.values.target);
      if constexpr (Io::kReading) key.mask = 0;
      return;
    }
    io.Value(key.mask);
    const CameraKeyValues& previous = path.keys[index - 1].values;
    if constexpr (Io::kReading) key.values = previous;
    for (int bit = 0; bit < 8; ++bit) {
      if (key.mask & (1u << bit)) {
        TransferCameraValue(io, key.values, bit);
      } else if constexpr (!Io::kReading) {
        CheckUnchanged(io, CameraValueSame(previous, key.values, bit, io.realSize()),
                       kCameraValueNames[bit]);
      }
    }
  });
}

template <class Io>
void TransferObjectValue(Io& io, ObjectKeyValues& v, int bit) {
  if (bit < 3)
    io.Value(v.position[bit]);
  else if (bit < 6)
    io.Value(v.axis[bit - 3]);
  else if (bit == 6)
    io.Value(v.angle);
  else if (bit < 10)
    io.Value(v.scale[bit - 7]);
  else
    io.Value(v.color[bit - 10]);
}

inline bool ObjectValueSame(const ObjectKeyValues& a, const ObjectKeyValues& b, int bit, int realSize) {
  if (bit < 3) return SameReal(a.position[bit], b.position[bit], realSize);
  if (bit < 6) return SameReal(a.axis[bit - 3], b.axis[bit - 3], realSize);
  if (bit == 6) return a.angle == b.angle;
  if (bit < 10) return SameReal(a.scale[bit - 7], b.scale[bit - 7], realSize);
  return a.color[bit - 10] == b.color[bit - 10];
}

inline const char* const kObjectValueNames[14] = {"position x", "position y", "position z", "axis x", "axis y",
                                           "axis z",     "angle",      "scale x",    "scale y", "scale z",
                                           "colour r",   "colour g",   "colour b",   "colour a"};

template <class Io>
void TransferObjectTrack(Io& io, ObjectTrackRecord& track) {
  track.offset = static_cast<uint32_t>(io.offset());
  TransferU8List(io, track.keys, 3, "object key", "key", [&](ObjectKeyRecord& key, Scope<Io>&) {
    key.offset = static_cast<uint32_t>(io.offset());
    const size_t index = &key - track.keys.data();
    if (index == 0) {
      io.template Narrow<uint16_t>(key.time, "first key time");
      io.Values(key.values.position);
      io.Values(key.values.axis);
      io.Value(key.values.angle);
      io.Values(key.values.scale);
      io.Values(key.values.color);
      if constexpr (Io::kReading) key.mask = 0;
      return;
    }
    io.template Narrow<int16_t>(key.time, "key time");
    io.Value(key.mask);
    const ObjectKeyValues& previous = track.keys[index - 1].values;
    if constexpr (Io::kReading) key.values = previous;
    for (int bit = 0; bit < 14; ++bit) {
      if (key.mask & (1u << bit)) {
        TransferObjectValue(io, key.values, bit);
      } else if constexpr (!Io::kReading) {
        CheckUnchanged(io, ObjectValueSame(previous, key.values, bit, io.realSize()),
                       kObjectValueNames[bit]);
      }
    }
  });
}

template <class Io>
void TransferAnimSet(Io& io, AnimSetRecord& set, const std::vector<ObjectRecord>& objects, Scope<Io>& scope) {
  set.offset = static_cast<uint32_t>(io.offset());
  io.Value(set.id);
  scope.SetId(set.id);
  size_t animated = 0;
  for (const ObjectRecord& o : objects)
    if (!IsUnanimatedType(o.type())) ++animated;
  if constexpr (Io::kReading) {
    if (animated > io.remaining()) {
      io.Fail(FormatMessage("%zu object tracks run past the end of the data", animated));
      return;
    }
    std::vector<ObjectTrackRecord>(animated).swap(set.tracks);
  } else {
    if (set.tracks.size() != animated) {
      io.Fail(FormatMessage("has %zu object tracks but the scene has %zu animated objects", set.tracks.size(), animated));
      return;
    }
  }
  size_t t = 0;
  for (size_t i = 0; i < objects.size() && io.ok(); ++i) {
    if (IsUnanimatedType(objects[i].type())) continue;
    Scope<Io> objectScope(io, "track of object", static_cast<int>(i));
    objectScope.SetId(objects[i].id);
    TransferObjectTrack(io, set.tracks[t++]);
  }
}

template <class Io>
void TransferScene(Io& io, SceneRecord& scene, Scope<Io>& scope) {
  scene.offset = static_cast<uint32_t>(io.offset());
  io.Value(scene.id);
  scope.SetId(scene.id);
  io.Value(scene.fogEnabled);
  if (scene.fogEnabled) {
    io.Values(scene.fogColor);
    io.Value(scene.fogDensity);
  }
  TransferU8List(io, scene.lights, 8 + 3 * io.realSize(), "light", "light",
                 [&](LightRecord& light, Scope<Io>&) { TransferLight(io, light); });
  TransferList<int16_t>(io, scene.objects, scene.objectsEmptyCount, 8, "object", "object",
                        [&](ObjectRecord& o, Scope<Io>& s) { TransferObject(io, o, s); });
  TransferU8List(io, scene.cameraPaths, 2, "camera path", "camera path",
                 [&](CameraPathRecord& path, Scope<Io>& s) { TransferCameraPath(io, path, s); });
  TransferU8List(io, scene.animSets, 1, "animation set", "animation set",
                 [&](AnimSetRecord& set, Scope<Io>& s) { TransferAnimSet(io, set, scene.objects, s); });
}

template <class Io>
void TransferRect(Io& io, StoredRect& r) {
  io.Value(r.left);
  io.Value(r.top);
  io.Value(r.right);
  io.Value(r.bottom);
}

template <class Io>
void TransferTimelineEntry(Io& io, TimelineRecord& e) {
  e.offset = static_cast<uint32_t>(io.offset());
  io.Value(e.kind);
  io.Value(e.start);
  io.Value(e.end);
  io.Value(e.layer);
  if (KindHasRects(e.kind)) {
    TransferRect(io, e.startRect);
    TransferRect(io, e.endRect);
  }
  if (KindHasColors(e.kind)) {
    io.Values(e.startColor);
    io.Values(e.endColor);
    io.Value(e.blendSrc);
    io.Value(e.blendDst);
  }
  switch (e.kind) {
    case 1:
      io.Value(e.textured);
      io.Value(e.textureId);
      break;
    case 2:
      io.Value(e.sceneId);
      io.Value(e.cameraId);
      io.Value(e.animSetId);
      io.Value(e.cameraTimeFrom);
      io.Value(e.cameraTimeTo);
      io.Value(e.animTimeFrom);
      io.Value(e.animTimeTo);
      break;
    case 3:
      io.Value(e.clearColor);
      io.Value(e.clearDepth);
      break;
    case 4:
      io.Value(e.textureId);
      break;
    case 5:
      io.Value(e.textureId);
      io.Value(e.echoCount);
      io.Value(e.echoSpread);
      break;
    case 6:
      io.Value(e.textureId);
      io.Value(e.effect);
      io.Value(e.phaseFrom);
      io.Value(e.phaseTo);
      break;
    default:
      break;
  }
}

// After the timeline: tag, loop length, end, title length and title.
template <class Io>
void TransferShowRecord(Io& io, ProductionRecords& p) {
  const size_t offset = io.offset();
  uint8_t tag = kShowRecordTag;
  io.Value(tag);
  if (io.ok() && tag != kShowRecordTag) return io.FailAt(offset, FormatMessage("%zu bytes follow the timeline", io.remaining() + 1));
  p.hasShowRecord = true;
  io.Value(p.loopMs);
  io.Value(p.endMs);
  if (io.ok() && (p.loopMs - 1 > 0x7FFFFFFEu || p.endMs - 1 > 0x7FFFFFFEu))
    return io.FailAt(offset, "show length not 1 to 2^31-1 ms");
  if (!Io::kReading && p.title.size() > 255) return io.FailAt(offset, "the title is longer than 255 bytes");
  uint8_t length = static_cast<uint8_t>(p.title.size());
  io.Value(length);
  if (io.ok()) io.Text(p.title, length);
}

template <class Io>
void TransferProduction(Io& io, ProductionRecords& p) {
  io.Value(p.realSize);
  if (!io.ok()) return;
  if (p.realSize < 1 || p.realSize > 4) {
    io.FailAt(0, FormatMessage("realSize %d is not 1 to 4", p.realSize));
    return;
  }
  io.set_realSize(p.realSize);
  TransferList<int8_t>(io, p.pages, p.pagesEmptyCount, 2, "texture page", "texture page",
                       [&](TexturePageRecord& page, Scope<Io>& s) { TransferPage(io, page, s); });
  TransferList<int8_t>(io, p.textures, p.texturesEmptyCount, 6, "texture", "texture",
                       [&](TextureRecord& t, Scope<Io>& s) {
                         t.offset = static_cast<uint32_t>(io.offset());
                         io.Values(t.bytes);
                         s.SetId(t.id());
                       });
  TransferU8List(io, p.scenes, 7, "scene", "scene",
                 [&](SceneRecord& scene, Scope<Io>& s) { TransferScene(io, scene, s); });
  TransferList<int16_t>(io, p.timeline, p.timelineEmptyCount, 6, "timeline entry", "timeline entry",
                        [&](TimelineRecord& e, Scope<Io>&) { TransferTimelineEntry(io, e); });
  if (io.ok() && (Io::kReading ? io.remaining() > 0 : p.hasShowRecord)) TransferShowRecord(io, p);
}

}  // namespace
}  // namespace vantoris::transfer
