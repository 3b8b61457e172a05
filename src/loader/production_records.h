// A production blob as plain values, field for field as it is stored: raw bytes, raw 16-bit values,
// reals as floats (only their top realSize bytes are stored), colours as their fraction bytes, id
// lists in stored order. DecodeProduction fills these records from a blob and WriteProduction turns
// them back into the identical bytes; the runtime build (LoadProductionData), the checker and the
// authoring tools all work from them, so the byte layout is described in one place only
// (production_format.cpp).
//
// Counts are implied by the vector sizes. A signed count below 1 means "none"; the value that was
// stored for an empty list is kept in the matching `...EmptyCount` field so that such a blob also
// round-trips (0 is the usual value).
//
// `offset` fields give the byte offset of the record in the blob it was decoded from; the writer
// ignores them. They let the checker name the place of a fault.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/object_types.h"
#include "model/production.h"  // the default show length
#include "model/scene.h"
#include "model/texture.h"

namespace vantoris {

// Limits of the data model (the checker refuses records beyond them).
constexpr int kMaxTextSlot = 99;
constexpr int kMaxLayer = 3;
constexpr int kMaxChannel = 3;
constexpr int kMaxFontIndex = 7;
constexpr int kMaxLights = kLightSlots;  // an eighth light fills slot 7, which never takes effect
constexpr int kCaptureSlotLimit = kCaptureSlotCount;  // capture slots of timeline kinds 4..6
// The tag of the show record after the timeline.
constexpr uint8_t kShowRecordTag = 1;

// Texture operation codes the generator knows.
enum TextureOpCode : uint8_t {
  kOpCells = 3,
  kOpClear = 6,
  kOpText = 7,
  kOpColorize = 37,
};

struct TextureOpRecord {
  uint32_t offset = 0;
  std::array<uint8_t, 9> bytes{};  // byte 0 the operation code
  std::string text;                 // stored only after a text operation (code 7), at most 255 bytes
};

struct TexturePageRecord {
  uint32_t offset = 0;
  uint8_t id = 0;
  std::vector<TextureOpRecord> ops;
  int8_t opsEmptyCount = 0;
};

// Byte 0 the page id, 1 the layer, 2..4 reserved, 5 the texture's own id.
struct TextureRecord {
  uint32_t offset = 0;
  std::array<uint8_t, 6> bytes{};
  uint8_t pageId() const { return bytes[0]; }
  uint8_t layer() const { return bytes[1]; }
  uint8_t id() const { return bytes[5]; }
};

struct LightRecord {
  uint32_t offset = 0;
  uint8_t number = 0;  // stored, not used: lights fill the slots in order
  uint8_t type = 0;    // 0 directional, 1 point, 2 spot, others behave as point
  std::array<uint8_t, 3> ambient{};  // fraction bytes
  std::array<uint8_t, 3> diffuse{};
  std::array<float, 3> position{};
  std::array<float, 3> attenuation{};  // constant, linear, quadratic: type 1 or more
  std::array<float, 5> spot{};         // direction x, y, z, exponent, cutoff: type 2 only
};

struct ObjectRecord {
  uint32_t offset = 0;
  uint32_t typeFlags = 0;
  int16_t id = 0;
  int16_t parentId = -1;
  // Optional header fields: each is stored only when its flag bit (or type 104) says so; the
  // defaults here are what the loader assumes when they are absent.
  uint8_t textureId = 0;                           // bit 10, or type 104
  std::array<uint8_t, 4> color{255, 255, 255, 255};  // bits 11..14, fraction bytes
  uint8_t skippedByte = 0;                         // bit 15
  uint8_t texture2Id = 0;                          // bit 18
  uint8_t texRepeat0 = 1, texRepeat1 = 1;          // bits 19, 20, or type 104
  uint8_t texOffset0 = 0, texOffset1 = 0;          // bits 21, 22, or type 104
  // Per-type fields. params[0], params[1]: the generator parameters a and b (types 3, 6, 7, 9, 10,
  // 11, 12; 16-bit for type 9's b and both of type 10's); params[2]: type 6's c.
  std::array<int, 3> params{};
  uint8_t repeatCount = 0;  // types 100, 101, 103 (taken as signed: 128..255 mean none)
  uint8_t mode = 0;         // type 104: 0 move, 1 scale, 2 rotate
  std::array<float, 4> modeReals{};  // type 104: x, y, z (modes 0, 1), x, y, z, s (mode 2)
  // Type 102: read and discarded.
  uint8_t discardedByte = 0;
  std::array<uint16_t, 2> discardedWords{};
  std::array<float, 12> discardedReals{};
  std::array<float, 12> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // mesh types: rows 0..2
  std::vector<int16_t> ids;  // type 15 members, types 100..104 targets; stored order
  int16_t idsEmptyCount = 0;

  int type() const { return static_cast<int>(typeFlags & 0xFF); }
};

// Values of one camera key; a later key stores only the values whose change-mask bit is set and
// repeats the others from the key before.
struct CameraKeyValues {
  uint8_t fov = 0;
  int16_t roll = 0;
  std::array<float, 3> eye{};
  std::array<float, 3> target{};
  bool operator==(const CameraKeyValues&) const = default;
};

struct CameraKeyRecord {
  uint32_t offset = 0;
  int16_t time = 0;  // a raw 16-bit time; negative values become huge unsigned times
  uint8_t mask = 0;  // not stored for the first key
  CameraKeyValues values;
};

// Camera change-mask bits.
constexpr uint8_t kCameraFov = 0x01, kCameraRoll = 0x02, kCameraEyeX = 0x04, kCameraTargetX = 0x20;

struct CameraPathRecord {
  uint32_t offset = 0;
  uint8_t id = 0;
  std::vector<CameraKeyRecord> keys;  // at most 255
};

struct ObjectKeyValues {
  std::array<float, 3> position{};
  std::array<float, 3> axis{};
  int16_t angle = 0;  // degrees
  std::array<float, 3> scale{};
  std::array<uint8_t, 4> color{};  // fraction bytes
  bool operator==(const ObjectKeyValues&) const = default;
};

struct ObjectKeyRecord {
  uint32_t offset = 0;
  // The first key's time is stored unsigned (0..65535), later ones signed (-32768..32767).
  int32_t time = 0;
  uint16_t mask = 0;  // bit i = track i present; not stored for the first key
  ObjectKeyValues values;
};

struct ObjectTrackRecord {
  uint32_t offset = 0;
  std::vector<ObjectKeyRecord> keys;  // at most 255
};

struct AnimSetRecord {
  uint32_t offset = 0;
  uint8_t id = 0;
  // One per animated object of the scene, in object order (see IsUnanimatedType).
  std::vector<ObjectTrackRecord> tracks;
};

struct SceneRecord {
  uint32_t offset = 0;
  uint8_t id = 0;
  uint8_t fogEnabled = 0;
  std::array<uint8_t, 3> fogColor{};  // fraction bytes; stored only with fog
  float fogDensity = 0;               // stored only with fog
  std::vector<LightRecord> lights;    // at most 255
  std::vector<ObjectRecord> objects;
  int16_t objectsEmptyCount = 0;
  std::vector<CameraPathRecord> cameraPaths;  // at most 255
  std::vector<AnimSetRecord> animSets;        // at most 255
};

// The rectangle as stored: left, top, right, bottom.
struct StoredRect {
  int16_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const StoredRect&) const = default;
};

// Timeline entry kinds with their own fields (others store only the common part).
inline bool KindHasRects(int kind) { return kind == 1 || kind == 2 || (kind >= 4 && kind <= 6); }
inline bool KindHasColors(int kind) { return kind == 1 || kind == 5 || kind == 6; }

struct TimelineRecord {
  uint32_t offset = 0;
  uint8_t kind = 0;
  uint16_t start = 0;  // in 10 ms steps: the window covers 10 start .. 10 end + 9 ms
  uint16_t end = 0;
  uint8_t layer = 0;
  StoredRect startRect, endRect;                 // kinds 1, 2, 4, 5, 6
  std::array<uint8_t, 4> startColor{}, endColor{};  // kinds 1, 5, 6: fraction bytes
  uint8_t blendSrc = 0, blendDst = 0;            // kinds 1, 5, 6: blend codes 0..10
  uint8_t textured = 0;                          // kind 1
  uint8_t textureId = 0;                         // kind 1 a texture; kinds 4..6 a capture slot
  uint8_t sceneId = 0, cameraId = 0, animSetId = 0;  // kind 2
  int16_t cameraTimeFrom = 0, cameraTimeTo = 0;      // kind 2
  int16_t animTimeFrom = 0, animTimeTo = 0;          // kind 2
  uint8_t clearColor = 0, clearDepth = 0;            // kind 3
  uint8_t echoCount = 0;                             // kind 5
  float echoSpread = 0;                              // kind 5
  uint8_t effect = 0;                                // kind 6
  float phaseFrom = 0, phaseTo = 0;                  // kind 6
};

struct ProductionRecords {
  uint8_t realSize = 2;  // bytes per stored real, 1..4
  std::vector<TexturePageRecord> pages;
  int8_t pagesEmptyCount = 0;
  std::vector<TextureRecord> textures;
  int8_t texturesEmptyCount = 0;
  std::vector<SceneRecord> scenes;  // at most 255
  std::vector<TimelineRecord> timeline;
  int16_t timelineEmptyCount = 0;
  // The show record, which may follow the timeline: the timeline's loop length, the show's end (clock
  // ms, 1 to 2^31 - 1) and the title (at most 255 bytes; empty: the show's own). A blob without it
  // plays with the defaults.
  bool hasShowRecord = false;
  uint32_t loopMs = kTimelineLengthMs;
  uint32_t endMs = kShowEndMs;
  std::string title;
};

// Keeps a float to the precision the blob stores: its top realSize bytes.
float TruncateReal(float value, int realSize);

}  // namespace vantoris
