// The scene section of the runtime build: lights, objects with their meshes, modifiers and the
// deformer, camera paths and animation sets.
#include <algorithm>
#include <cstring>
#include <vector>

#include "loader/build_context.h"
#include "loader/data_reader.h"
#include "loader/deform_map.h"
#include "loader/production_format.h"
#include "mesh/array_growth.h"
#include "mesh/generators.h"
#include "mesh/mesh_build.h"
#include "mesh/smooth.h"
#include "mesh/subdivide.h"
#include "model/record_memory.h"

#include <GL/gl.h>

namespace vantoris {

namespace {

// Eye x, y, z, target x, y, z, field of view and roll, in the order BuildCameraPath lays out its
// values.
constexpr int kCameraTracks = 8;
// Position (3), axis (3), angle (1), scale (3) and colour (4), in the order BuildAnimSet lays out
// its values.
constexpr int kObjectTracks = 14;

// Slots 0 to 6 get GL_LIGHT0 to GL_LIGHT6; any later slot gets 0. This runs for the whole scene
// before lights are filled in, so unused slots have their number too.
void PresetLights(Scene& scene) {
  for (int slot = 0; slot < kLightSlots; ++slot) scene.lights[slot].glLight = slot < 7 ? GL_LIGHT0 + slot : 0;
}

// The fourth position component picks the kind of light, as in OpenGL: 0 makes it directional
// (type 0), 1 gives it a place in the scene (type 1 and up). Attenuation is copied only for the
// second kind, and the spot direction, exponent and cutoff only for type 2.
void FillLight(Light& light, const LightRecord& r) {
  light.enabled = 1;
  for (int c = 0; c < 3; ++c) {
    light.ambient[c] = Fraction(r.ambient[c]);
    light.diffuse[c] = Fraction(r.diffuse[c]);
    light.position[c] = r.position[c];
  }
  light.ambient[3] = light.diffuse[3] = 0.0f;
  light.position[3] = 0.0f;
  if (r.type >= 1) {
    light.position[3] = 1.0f;
    light.constantAttenuation = r.attenuation[0];
    light.linearAttenuation = r.attenuation[1];
    light.quadraticAttenuation = r.attenuation[2];
  }
  if (r.type == 2) {
    for (int c = 0; c < 3; ++c) light.spotDirection[c] = r.spot[c];
    light.spotExponent = r.spot[3];
    light.spotCutoff = r.spot[4];
  } else {
    // In OpenGL a cutoff of 180 means no cone: the light shines in all directions.
    light.spotCutoff = 180.0f;
  }
}

// Appends a zero-filled object; a full array grows as a mesh's arrays do, to 2 x count + 20.
SceneObject& AppendObject(Scene& scene) {
  // The array returned here may be a different one, so a reference to an object must not be kept
  // across a later append. By the growth rule the capacity runs 0, 20, 60, 140.
  scene.objects = ReserveOneMore(scene.objects, scene.objectCount, scene.objectCapacity);
  return scene.objects[scene.objectCount++];
}

// The stored order's head-first list: it runs from the last id stored to the first.
IdNode* MakeIdList(const std::vector<int16_t>& ids) {
  IdNode* head = nullptr;
  for (int16_t id : ids) {
    IdNode* node = NewRecord<IdNode>();
    *node = IdNode{id, head};
    // Each node goes in front of the last: stored ids 3, 7, 9 give the list 9, 7, 3. Merges,
    // modifiers and deformers walk the list in that order.
    head = node;
  }
  return head;
}

// A decoded record holds the loader's defaults in every field its flags and type do not store
// (white, repeat 1, no parameters, no ids; colour byte 255 is exactly 1.0), so the fields are copied
// whatever the flags.
void FillObject(SceneObject& o, const ObjectRecord& r) {
  const int type = r.type();
  o.typeFlags = r.typeFlags;
  o.id = r.id;
  o.parentId = r.parentId;
  o.textureId = r.textureId;
  for (int c = 0; c < 4; ++c) o.color[c] = Fraction(r.color[c]);
  // Type 104 keeps its deformation mode where other objects keep their second texture.
  o.texture2Id = type == kTypeDeformer ? r.mode : r.texture2Id;
  o.texRepeat0 = r.texRepeat0;
  o.texRepeat1 = r.texRepeat1;
  o.texOffset0 = r.texOffset0;
  o.texOffset1 = r.texOffset1;
  for (int i = 0; i < 3; ++i) o.params[i] = r.params[i];
  if (IsMeshType(type)) {
    // The record holds rows 0 to 2 only; the identity supplies the last row. Objects that are not
    // meshes keep a zero local matrix.
    SetIdentity(o.localMatrix);
    for (int i = 0; i < 12; ++i) o.localMatrix.m[i] = r.matrix[i];
  }
  o.idList = MakeIdList(r.ids);
  // Path objects are never animated; their children build on this matrix, which must be the
  // identity (no animation), not the zeros a new object starts with. Others get theirs each frame.
  SetIdentity(o.animMatrix);
}

// Counts the elements in use, not the capacity of the arrays. The factors are widened to 64 bits
// before multiplying, so a large mesh cannot overflow the sum.
int64_t MeshBytes(const SceneObject& o) {
  return int64_t{o.vertexCount} * int64_t{sizeof(MeshVertex)} + int64_t{o.faceCount} * int64_t{sizeof(MeshFace)};
}

// Each track has its own copy of the keys: 8 tracks of 10 keys cost 8 Track and 80 TrackKey
// records.
int64_t TrackBytes(int tracks, size_t keys) {
  return tracks * static_cast<int64_t>(sizeof(Track) + keys * sizeof(TrackKey));
}

// Fills one scene from its records, charging the budget as it goes. Objects must come first and in
// stored order: merges, modifiers and deformers find their sources and targets among the objects
// appended so far, and an animation set walks the finished array. A false result means the context
// holds a fault. objectWhere_ points at where_ inside the same builder, so a builder must not be
// copied or moved.
class SceneBuilder {
 public:
  SceneBuilder(BuildContext& context, Scene& scene, size_t sceneIndex)
      : context_(context), production_(context.production), scene_(scene),
        where_{"scene", sceneIndex, scene.id} {}

  bool BuildObject(const ObjectRecord& r) {
    // The count before the append is the index the new object will take, so a fault in its charges
    // already names it.
    objectWhere_ = {"object", static_cast<size_t>(scene_.objectCount), r.id, &where_};
    // Growing from n to 2n + 20 objects adds n + 20, which is what is charged: 20 for the first
    // object, 40 when the 21st arrives. Between growths an append costs nothing more.
    if (scene_.objectCount == scene_.objectCapacity &&
        !context_.Charge(r.offset, int64_t{scene_.objectCount + 20} * int64_t{sizeof(SceneObject)}, objectWhere_))
      return false;
    if (!context_.Charge(r.offset, static_cast<int64_t>(r.ids.size() * sizeof(IdNode)), objectWhere_)) return false;
    // The reference stays good for the rest of this call, because none of the build steps below
    // appends an object.
    SceneObject& o = AppendObject(scene_);
    FillObject(o, r);
    const int type = r.type();
    if (IsMeshType(type)) return BuildMesh(o, r);
    if (type == kTypeSubdivide || type == kTypeSubdivideLinear || type == kTypeSmooth) return ApplyModifier(o, r);
    if (type == kTypeDeformer) return ApplyDeformer(o, r);
    return true;
  }

  // Spreads each key over eight parallel tracks, one number per track, with the same key count and
  // times in each. The charge comes before the first allocation, so a path that does not fit
  // leaves nothing behind.
  bool BuildCameraPath(const CameraPathRecord& r, size_t index) {
    if (!context_.Charge(r.offset, sizeof(AnimNode) + TrackBytes(kCameraTracks, r.keys.size()),
                         {"camera path", index, RecordName::kNoId, &where_}))
      return false;
    auto* node = NewRecord<AnimNode>();
    node->id = r.id;
    node->up[1] = -1.0f;
    // Paths are linked at the head, so the list runs from the last stored to the first.
    node->next = scene_.animNodes;
    scene_.animNodes = node;
    const int n = static_cast<int>(r.keys.size());
    for (Track*& track : node->tracks) track = MakeTrack(n);
    for (int k = 0; k < n; ++k) {
      const CameraKeyRecord& key = r.keys[k];
      const float values[kCameraTracks] = {key.values.eye[0],    key.values.eye[1],    key.values.eye[2],
                                           key.values.target[0], key.values.target[1], key.values.target[2],
                                           static_cast<float>(key.values.fov), static_cast<float>(key.values.roll)};
      for (int t = 0; t < kCameraTracks; ++t) node->tracks[t]->keys[k] = {values[t], 0, 0, KeyTime(key.time)};
    }
    // Done once a track has its full set of keys, which start with zeros in their two middle
    // fields.
    for (Track* track : node->tracks) PrepareTangents(*track);
    return true;
  }

  // Gives each object of the scene an entry for this set, including objects that are never
  // animated. The cost of the entries and of the stored tracks is charged in one step before
  // anything is linked, so a set that does not fit changes no object.
  bool BuildAnimSet(const AnimSetRecord& r, size_t index) {
    int64_t bytes = int64_t{scene_.objectCount} * int64_t{sizeof(ObjectAnim)};
    for (const ObjectTrackRecord& track : r.tracks) bytes += TrackBytes(kObjectTracks, track.keys.size());
    if (!context_.Charge(r.offset, bytes, {"animation set", index, RecordName::kNoId, &where_})) return false;
    // Next track record to use; it moves on only at animated objects. With a mesh, a path and a
    // mesh and two track records, the first mesh takes record 0, the path none and the second mesh
    // record 1.
    size_t t = 0;
    for (int i = 0; i < scene_.objectCount; ++i) {
      SceneObject& object = scene_.objects[i];
      auto* anim = NewRecord<ObjectAnim>();
      anim->setId = r.id;
      anim->next = object.anims;
      object.anims = anim;
      // An object skipped here keeps its entry but gets no tracks. Objects left over when the
      // track records run out are treated the same way.
      if (IsUnanimatedType(ObjectType(object.typeFlags)) || t >= r.tracks.size()) continue;
      const ObjectTrackRecord& track = r.tracks[t++];
      const int n = static_cast<int>(track.keys.size());
      for (Track*& tr : anim->tracks) tr = MakeTrack(n);
      for (int k = 0; k < n; ++k) {
        const ObjectKeyValues& v = track.keys[k].values;
        const float values[kObjectTracks] = {
            v.position[0], v.position[1], v.position[2], v.axis[0],  v.axis[1],
            v.axis[2],     static_cast<float>(v.angle),  v.scale[0], v.scale[1],
            v.scale[2],    Fraction(v.color[0]),         Fraction(v.color[1]), Fraction(v.color[2]),
            Fraction(v.color[3])};
        for (int c = 0; c < kObjectTracks; ++c) anim->tracks[c]->keys[k] = {values[c], 0, 0, KeyTime(track.keys[k].time)};
      }
      for (Track* tr : anim->tracks) PrepareTangents(*tr);
    }
    return true;
  }

 private:
  static Track* MakeTrack(int keys) {
    auto* track = NewRecord<Track>();
    track->keyCount = keys;
    // A track without keys has a null array, so readers must check keyCount first.
    track->keys = keys > 0 ? NewRecords<TrackKey>(static_cast<size_t>(keys)) : nullptr;
    return track;
  }

  // The order matters: geometry first, then its charge, then matrix, texture coordinates, normals
  // and face attributes, which work on the generated arrays.
  bool BuildMesh(SceneObject& o, const ObjectRecord& r) {
    const int type = r.type();
    if (type == kTypeMerge) {
      // A merge can be as large as its sources together, so their sum is tested before any of it
      // is built. A source listed twice counts twice, and an id that names no object adds nothing.
      // The test charges nothing; the real size is charged after generation.
      int64_t sources = 0;
      for (const IdNode* node = o.idList; node; node = node->next)
        if (const SceneObject* source = FindObject(scene_.objects, scene_.objectCount, node->id))
          sources += MeshBytes(*source);
      if (!context_.Fits(r.offset, sources, objectWhere_)) return false;
    }
    // Other generators build at most a few hundred thousand elements; they are charged afterwards.
    GenerateMesh(o, scene_.objects, scene_.objectCount);
    if (!context_.Charge(r.offset, MeshBytes(o), objectWhere_)) return false;
    SetObjectMatrix(o, o.localMatrix);
    const uint32_t flags = o.typeFlags;
    if (type != kTypeMerge)
      ApplyTextureTransform(o, o.texRepeat0, o.texRepeat1, o.texOffset0, o.texOffset1, (flags & kFlagTexNoSwap) != 0,
                            (flags & kFlagTexMirror0) != 0, (flags & kFlagTexMirror1) != 0);
    ComputeNormals(o);
    // This covers merged meshes too, so a merge shows its own colour whatever its sources had. The
    // texture transform and texture names, by contrast, are not applied to a merge.
    for (int f = 0; f < o.faceCount; ++f) std::memcpy(o.faces[f].color, o.color, sizeof o.color);
    if (type != kTypeMerge) {
      // When the flag is set but no texture has the id, the faces keep what GenerateMesh left in
      // them; this is not a fault.
      if (flags & kFlagTextured)
        if (const Texture* texture = FindTexture(production_, o.textureId))
          for (int f = 0; f < o.faceCount; ++f) o.faces[f].texture = texture->glName;
      if (flags & kFlagTexture2)
        if (const Texture* texture = FindTexture(production_, o.texture2Id))
          for (int f = 0; f < o.faceCount; ++f) o.faces[f].texture2 = texture->glName;
    }
    return true;
  }

  // Changes the listed targets in place, one after another. An id that names no object is passed
  // over and the others are still processed, unlike in ApplyDeformer. An id listed twice gets its
  // passes twice.
  bool ApplyModifier(SceneObject& modifier, const ObjectRecord& r) {
    const int type = r.type();
    // The count is read as a signed byte: 3 runs three passes, while 200 becomes -56 and runs
    // none. The largest possible count is 127.
    const int repeat = static_cast<int8_t>(r.repeatCount);
    for (const IdNode* node = modifier.idList; node; node = node->next) {
      SceneObject* target = FindObject(scene_.objects, scene_.objectCount, node->id);
      if (!target) continue;
      for (int pass = 0; pass < repeat; ++pass) {
        // Measured anew for each pass, so that only the growth is charged below: the elements
        // already there were paid for earlier.
        const int64_t before = MeshBytes(*target);
        if (type == kTypeSmooth) {
          SmoothVertices(*target);
        } else {
          // A pass makes four faces of each and one vertex per edge (at most three per face).
          const int64_t faces = target->faceCount;
          // Tested before the pass, since each one multiplies the mesh by four. A target of 100
          // faces becomes 400, which is 300 more, and gains at most 300 vertices, hence the factor
          // 3 on both sizes.
          if (!context_.Fits(r.offset, 3 * faces * int64_t{sizeof(MeshFace) + sizeof(MeshVertex)}, objectWhere_))
            return false;
          Subdivide(*target, type == kTypeSubdivideLinear);
        }
        if (!context_.Charge(r.offset, MeshBytes(*target) - before, objectWhere_)) return false;
      }
    }
    return true;
  }

  // Type 104: moves, scales or rotates every vertex of each target by an amount read from a map.
  // A record whose map texture, page or any target is missing is skipped whole.
  bool ApplyDeformer(const SceneObject& d, const ObjectRecord& r) {
    // The map is found through the texture's page and layer, not through the texture's own pixels.
    // Skipping the record is not a fault, so the scene goes on building.
    const Texture* texture = FindTexture(production_, d.textureId);
    const TexturePage* page = texture ? FindTexturePage(production_, texture->pageId) : nullptr;
    if (!page || texture->layer >= kPageLayers) return true;
    // Every target is looked up before any is changed (and found again when it is deformed).
    for (const IdNode* node = d.idList; node; node = node->next)
      if (!FindObject(scene_.objects, scene_.objectCount, node->id)) return true;
    // One buffer serves the whole production: the first deformer allocates and pays for it, and
    // each later one overwrites its content.
    if (!production_.deformMap) {
      if (!context_.Charge(r.offset, kDeformMapBytes, objectWhere_)) return false;
      production_.deformMap = NewRecords<uint8_t>(kDeformMapBytes);
    }
    std::memcpy(production_.deformMap, page->layers + static_cast<size_t>(texture->layer) * kLayerBytes,
                kDeformMapBytes);
    const uint32_t flags = d.typeFlags;
    // Two bits give 0 to 3, just the channels SampleDeformMap knows: red, green, blue and their
    // mean.
    const int channel = static_cast<int>((flags >> kFlagChannelShift) & 3);
    // A deformer has no use for flipped normals here; its flag bit turns wrapping off instead.
    const bool noWrap = (flags & kFlagFlipNormals) != 0;
    const int mode = d.texture2Id;
    const std::array<float, 4>& reals = r.modeReals;  // x, y, z and s: used here, not kept
    for (const IdNode* node = d.idList; node; node = node->next) {
      SceneObject* target = FindObject(scene_.objects, scene_.objectCount, node->id);
      // Puts the deformer's map coordinates into u and v for the sampling below; the target's own
      // are restored afterwards. The swap argument is set when the flag is clear, the reverse of
      // the calls for a mesh's own texture.
      ApplyTextureTransform(*target, d.texRepeat0, d.texRepeat1, d.texOffset0, d.texOffset1,
                            (flags & kFlagTexNoSwap) == 0, (flags & kFlagTexMirror0) != 0,
                            (flags & kFlagTexMirror1) != 0);
      if (mode <= 2) {
        for (int i = 0; i < target->vertexCount; ++i) {
          MeshVertex& v = target->vertices[i];
          const float f = SampleDeformMap(production_.deformMap, v.u, v.v, channel, noWrap);
          // The sample f runs from 0 to 1 and blends from no change to the full amount. With a
          // scale of 3, f = 0 gives 1, f = 0.5 gives 2 and f = 1 gives 3; offsets and the angle
          // are simply multiplied by f. A black pixel therefore leaves the vertex alone.
          Matrix4 m;
          if (mode == 0)
            MakeTranslation(reals[0] * f, reals[1] * f, reals[2] * f, m);
          else if (mode == 1)
            MakeScaling(1 + (reals[0] - 1) * f, 1 + (reals[1] - 1) * f, 1 + (reals[2] - 1) * f, m);
          else
            MakeRotation(MakeVec3(reals[0], reals[1], reals[2]), reals[3] * f, m);
          // Starts from the source position, which does not yet include the target's local matrix;
          // that is applied again at the end.
          v.position = TransformPoint(m, v.sourcePosition);
        }
      }
      for (int i = 0; i < target->vertexCount; ++i) {
        MeshVertex& v = target->vertices[i];
        // The deformed shape becomes the new source, so a later deformer on the same target adds
        // to this one instead of replacing it.
        v.sourcePosition = v.position;
        v.u = v.baseU;
        v.v = v.baseV;
      }
      // From here the target's own flags and repeats apply again, not the deformer's. Normals are
      // computed anew because the vertices have moved.
      const uint32_t own = target->typeFlags;
      ApplyTextureTransform(*target, target->texRepeat0, target->texRepeat1, target->texOffset0, target->texOffset1,
                            (own & kFlagTexNoSwap) != 0, (own & kFlagTexMirror0) != 0, (own & kFlagTexMirror1) != 0);
      ComputeNormals(*target);
      SetObjectMatrix(*target, target->localMatrix);
    }
    return true;
  }

 private:
  BuildContext& context_;
  Production& production_;
  Scene& scene_;
  RecordName where_;                      // the scene
  RecordName objectWhere_{"object", 0, RecordName::kNoId, &where_};  // the object being built
};

}  // namespace

// Builds in the order lights, objects, camera paths, animation sets, and stops at the first fault.
// A scene left half built stays linked in the production, and BuildProduction releases it.
bool BuildScene(BuildContext& context, const SceneRecord& record, size_t sceneIndex) {
  if (!context.Charge(record.offset, sizeof(Scene), {"scene", sceneIndex})) return false;
  auto* scene = NewRecord<Scene>();
  PresetLights(*scene);
  // Linked at once so that a fault part-way leaves nothing unowned.
  scene->next = context.production.scenes;
  context.production.scenes = scene;
  scene->id = record.id;
  scene->fogEnabled = record.fogEnabled;
  if (record.fogEnabled) {
    for (int c = 0; c < 3; ++c) scene->fogColor[c] = Fraction(record.fogColor[c]);
    scene->fogDensity = record.fogDensity;
  }
  // Lights beyond the available slots are ignored without a fault.
  for (size_t i = 0; i < record.lights.size() && i < static_cast<size_t>(kLightSlots); ++i)
    FillLight(scene->lights[i], record.lights[i]);
  // Created only after the scene has its id, because the builder copies the id for its fault
  // messages.
  SceneBuilder builder(context, *scene, sceneIndex);
  for (const ObjectRecord& object : record.objects)
    if (!builder.BuildObject(object)) return false;
  for (size_t i = 0; i < record.cameraPaths.size(); ++i)
    if (!builder.BuildCameraPath(record.cameraPaths[i], i)) return false;
  for (size_t i = 0; i < record.animSets.size(); ++i)
    if (!builder.BuildAnimSet(record.animSets[i], i)) return false;
  return true;
}

}  // namespace vantoris
