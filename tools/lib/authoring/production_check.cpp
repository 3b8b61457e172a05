/*
 * Walks the decoded records of a production and collects findings: errors, which refuse the blob,
 * and warnings about records that draw nothing or less than they ask for. CheckProduction decodes
 * a blob and hands the records to CheckProductionRecords, which runs one Checker and then appends
 * the work budget's findings; LoadCheckedProduction goes on to build only when no error came back.
 * The Checker's passes share the records, a set of page ids and the list of findings. The page
 * pass has to come first, because the texture and deformer checks look pages up in that set.
 */
#include "authoring/production_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "authoring/work_budget.h"
#include "base/format_message.h"
#include "loader/production_format.h"
#include "model/scene.h"
#include "platform/text_rasterizer.h"
#include "model/texture.h"
#include "model/texture_page.h"
#include "texgen/texture_tables.h"

namespace vantoris {

namespace {

// The timeline's loop length: the clock runs through the timeline modulo it (the records hold the
// default when the blob has no show record).
int TimelineLoopLengthMs(const ProductionRecords& p) { return static_cast<int>(p.loopMs); }

// The index counts from 0 in record order and the id is the stored one, so records that share an
// id still get different names: two textures with id 9 at the head of the list become texture[0]
// (id 9) and texture[1] (id 9).
std::string Named(const char* label, size_t index, int id) { return FormatMessage("%s[%zu] (id %d)", label, index, id); }

// Serves a single run: it keeps a reference to the records, which must outlive it, and Run moves
// the gathered findings out.
class Checker {
 public:
  explicit Checker(const ProductionRecords& p) : p_(p) {}

  // An error does not stop the passes after it, so one run reports faults from the whole
  // production. Findings come out in the order of the passes, not sorted by offset.
  std::vector<ProductionDiagnostic> Run() {
    CheckPages();
    CheckTextures();
    for (size_t i = 0; i < p_.scenes.size(); ++i) CheckScene(i);
    CheckTimeline();
    return std::move(out_);
  }

 private:
  void Report(ProductionDiagnostic::Severity severity, uint32_t offset, const std::string& where,
              const std::string& what) {
    // The message begins with where, a colon and a space, and where is also kept on its own. The
    // production compiler cuts where.size() + 2 characters off the front to put the source's name
    // there, so the separator must stay two characters long.
    out_.push_back({severity, offset, where + ": " + what, where});
  }
  void Error(uint32_t offset, const std::string& where, const std::string& what) {
    Report(ProductionDiagnostic::kError, offset, where, what);
  }
  void Warn(uint32_t offset, const std::string& where, const std::string& what) {
    Report(ProductionDiagnostic::kWarning, offset, where, what);
  }

  const TextureRecord* FindTexture(int id) const {
    // The texture list runs head-first, so the record read last wins.
    for (size_t i = p_.textures.size(); i-- > 0;)
      if (p_.textures[i].id() == id) return &p_.textures[i];
    return nullptr;
  }
  // Gives a real answer only after CheckPages has filled the set; before that each page would seem
  // to be missing.
  bool HasPage(int id) const { return pageIds_.count(id) != 0; }

  void CheckPages() {
    for (size_t i = 0; i < p_.pages.size(); ++i) {
      const TexturePageRecord& page = p_.pages[i];
      pageIds_.insert(page.id);
      for (size_t k = 0; k < page.ops.size(); ++k) {
        const TextureOpRecord& op = page.ops[k];
        const std::string where = Named("texture page", i, page.id) + FormatMessage(", operation[%zu]", k);
        const uint8_t* b = op.bytes.data();
        // Byte 0 picks the operation and with it the meaning of the bytes after it: byte 2 is a
        // channel for cells and colorize but a font index for text. Kinds without a case here pass
        // unchecked.
        switch (b[0]) {
          case kOpCells:
          case kOpColorize:
            if (b[1] > kMaxLayer) Error(op.offset, where, FormatMessage("layer %d is above %d", b[1], kMaxLayer));
            if (b[2] > kMaxChannel) Error(op.offset, where, FormatMessage("channel %d is above %d", b[2], kMaxChannel));
            break;
          case kOpClear:
            if (b[1] > kMaxLayer) Error(op.offset, where, FormatMessage("layer %d is above %d", b[1], kMaxLayer));
            break;
          case kOpText:
            if (b[1] > kMaxLayer) Error(op.offset, where, FormatMessage("layer %d is above %d", b[1], kMaxLayer));
            if (b[2] > kMaxFontIndex)
              Error(op.offset, where, FormatMessage("font index %d is above %d", b[2], kMaxFontIndex));
            // A text owns the slot with the number of its position in the page's operation list,
            // and operations of other kinds count too: a text at position 3 owns slot 3 even when
            // it is the page's first text.
            if (k > static_cast<size_t>(kMaxTextSlot))
              Error(op.offset, where, FormatMessage("a text operation at position %zu has no text slot (slots 0 to %d)", k,
                                             kMaxTextSlot));
            // Byte 8 is the slot to draw, which need not be the slot the operation owns. A text at
            // position 3 with byte 8 equal to 1 draws the words stored at position 1 and gets the
            // warning. When the position itself is out of range, the error above covers it and the
            // mismatch is not reported as well.
            if (b[8] > kMaxTextSlot)
              Error(op.offset, where, FormatMessage("text slot %d is beyond slot %d", b[8], kMaxTextSlot));
            else if (b[8] != k && k <= static_cast<size_t>(kMaxTextSlot))
              Warn(op.offset, where, FormatMessage("draws text slot %d, not its own slot %zu", b[8], k));
            CheckTextFits(page, op, where);
            break;
          default:
            break;
        }
      }
    }
  }

  // Text is drawn into a 256 x 256 image and clipped there; say so when part of it is lost.
  void CheckTextFits(const TexturePageRecord& page, const TextureOpRecord& op, const std::string& where) {
    const uint8_t* b = op.bytes.data();
    const char* face = FontName(b[2]);
    // The test of byte 8 against the number of operations has to stay ahead of the next line,
    // which uses that byte as an index. With no face or no such slot there is nothing to measure.
    if (!face || b[8] >= page.ops.size() || b[8] >= kTextSlots) return;
    const TextureOpRecord& source = page.ops[b[8]];  // the slot holds the text stored at that position
    if (source.bytes[0] != kOpText || source.text.empty()) return;
    // The length ends at the first null byte and at most at kTextSlotBytes - 1, so a longer text
    // is measured as if cut there.
    const size_t length = std::min<size_t>(strnlen(source.text.c_str(), source.text.size()), kTextSlotBytes - 1);
    // The words come from the operation that owns the slot, but font and position come from the
    // one that draws it. The same words can therefore fit in one operation and run off the image
    // in another.
    const TextFont font{face, b[3], b[7] ? 700 : 400, b[6] != 0};
    const TextBounds bounds = MeasureText(font, b[4], b[5], source.text.data(), length);
    // An edge equal to the image size still fits: with 256 pixels, a right edge of 256 passes and
    // 257 is reported.
    if (bounds.empty() || (bounds.right <= kTextImageSize && bounds.bottom <= kTextImageSize)) return;
    Warn(op.offset, where,
         FormatMessage("its text runs off the %d-pixel page layer (it reaches x %d, y %d); the part beyond is cut off",
                       kTextImageSize, bounds.right, bounds.bottom));
  }

  void CheckTextures() {
    for (size_t i = 0; i < p_.textures.size(); ++i) {
      const TextureRecord& t = p_.textures[i];
      const std::string where = Named("texture", i, t.id());
      // A texture without its page is an error, while an object that names a missing texture gets
      // a warning, so of the two only this one keeps the blob from loading.
      if (!HasPage(t.pageId()))
        Error(t.offset, where, FormatMessage("names texture page %d, which does not exist", t.pageId()));
      if (t.layer() > kMaxLayer) Error(t.offset, where, FormatMessage("layer %d is above %d", t.layer(), kMaxLayer));
    }
  }

  void CheckScene(size_t sceneIndex) {
    const SceneRecord& scene = p_.scenes[sceneIndex];
    const std::string where = Named("scene", sceneIndex, scene.id);
    if (scene.id >= kSceneIdLimit)
      Error(scene.offset, where, FormatMessage("scene id %d is not below %d", scene.id, kSceneIdLimit));
    // The error points at lights[kMaxLights], the first light past the limit, which exists because
    // the list is longer than that. A list of exactly kMaxLights is within the limit and gets a
    // warning on its last light instead.
    if (scene.lights.size() > static_cast<size_t>(kMaxLights)) {
      Error(scene.lights[kMaxLights].offset, where + FormatMessage(", light[%d]", kMaxLights),
            FormatMessage("a scene holds at most %d lights", kMaxLights));
    } else if (scene.lights.size() == static_cast<size_t>(kMaxLights)) {
      Warn(scene.lights[kMaxLights - 1].offset, where + FormatMessage(", light[%d]", kMaxLights - 1),
           "the eighth light fills slot 7, which never takes effect");
    }
    for (size_t i = 0; i < scene.objects.size(); ++i) CheckObject(scene, where, i);
    CheckHierarchy(scene, where);
    for (size_t c = 0; c < scene.cameraPaths.size(); ++c) {
      const CameraPathRecord& path = scene.cameraPaths[c];
      const std::string pathWhere = where + ", " + Named("camera path", c, path.id);
      // Starting at 1 gives each tested key a predecessor, so a path with no key or a single key
      // passes. The braces of int32_t{...} compile only for a type whose values all fit, so a
      // negative time is widened with its sign before it becomes unsigned.
      for (size_t k = 1; k < path.keys.size(); ++k)
        CheckKeyTime(path.keys[k].offset, pathWhere, k, static_cast<uint32_t>(int32_t{path.keys[k - 1].time}),
                     static_cast<uint32_t>(int32_t{path.keys[k].time}));
    }
    for (size_t s = 0; s < scene.animSets.size(); ++s) {
      const AnimSetRecord& set = scene.animSets[s];
      // Tracks do not name their object. They follow the animated objects in order, so t advances
      // apart from i: with an animated, an unanimated and an animated object, track 0 belongs to
      // object 0 and track 1 to object 2. The loop ends when either list runs out.
      size_t t = 0;
      for (size_t i = 0; i < scene.objects.size() && t < set.tracks.size(); ++i) {
        if (IsUnanimatedType(scene.objects[i].type())) continue;
        const ObjectTrackRecord& track = set.tracks[t++];
        const std::string trackWhere = where + ", " + Named("animation set", s, set.id) + ", " +
                                       Named("track of object", i, scene.objects[i].id);
        for (size_t k = 1; k < track.keys.size(); ++k)
          CheckKeyTime(track.keys[k].offset, trackWhere, k, static_cast<uint32_t>(track.keys[k - 1].time),
                       static_cast<uint32_t>(track.keys[k].time));
      }
    }
  }

  // Compares a key with the one just before it. Equal times pass, so 500, 500 is accepted and 500,
  // 400 is reported at the second key. The comparison is unsigned: a time of -1 arrives as
  // 4294967295, so a following key at 0 counts as going back.
  void CheckKeyTime(uint32_t offset, const std::string& where, size_t k, uint32_t previous, uint32_t time) {
    if (time < previous)
      Error(offset, where + FormatMessage(", key[%zu]", k),
            FormatMessage("key time %u goes back before the previous key's time %u", time, previous));
  }

  // Objects are looked up among those read so far, this one included.
  static bool HasObject(const SceneRecord& scene, size_t count, int id) {
    for (size_t i = 0; i < count; ++i)
      if (scene.objects[i].id == id) return true;
    return false;
  }

  void CheckObject(const SceneRecord& scene, const std::string& sceneWhere, size_t index) {
    const ObjectRecord& o = scene.objects[index];
    const std::string where = sceneWhere + ", " + Named("object", index, o.id);
    const int type = o.type();
    // References may reach back in the list but not ahead: object 2 naming an id that first
    // appears at object 5 gets a warning, although the scene does hold that id.
    const size_t seen = index + 1;
    // A texture id is looked up only when its flag bit is set, so an id left in a record without
    // the bit raises nothing. Merge objects skip this test whatever their flags say.
    if (IsMeshType(type) && type != kTypeMerge) {
      if ((o.typeFlags & kFlagTextured) && !FindTexture(o.textureId))
        Warn(o.offset, where, FormatMessage("names texture %d, which does not exist; its faces stay untextured", o.textureId));
      if ((o.typeFlags & kFlagTexture2) && !FindTexture(o.texture2Id))
        Warn(o.offset, where,
             FormatMessage("names second texture %d, which does not exist; its faces get none", o.texture2Id));
    }
    // A sweep keeps the ids of its two source objects in params[0] (path) and params[1] (profile).
    if (type == kTypeSweep) {
      for (int p = 0; p < 2; ++p)
        if (!HasObject(scene, seen, o.params[p]))
          Warn(o.offset, where,
               FormatMessage("names %s object %d, which is not among the objects before it", p == 0 ? "path" : "profile",
                      o.params[p]));
    }
    if (type == kTypeMerge || type == kTypeSubdivide || type == kTypeSubdivideLinear || type == kTypeSmooth) {
      for (int16_t id : o.ids)
        if (!HasObject(scene, seen, id))
          Warn(o.offset, where, FormatMessage("names object %d, which is not among the objects before it", id));
    }
    // The map is followed in two steps, from the texture id to the texture record and from there
    // to its page. A missing page has already given the texture an error in CheckTextures; the
    // warning here adds what it means for this object.
    if (type == kTypeDeformer) {
      const TextureRecord* map = FindTexture(o.textureId);
      if (!map) {
        Warn(o.offset, where, FormatMessage("its map texture %d does not exist; the deformer is skipped", o.textureId));
      } else if (!HasPage(map->pageId())) {
        Warn(o.offset, where, FormatMessage("its map texture's page %d does not exist; the deformer is skipped", map->pageId()));
      }
      for (int16_t id : o.ids)
        if (!HasObject(scene, seen, id))
          Warn(o.offset, where,
               FormatMessage("target object %d is not among the objects before it; the deformer is skipped", id));
    }
  }

  // The hierarchy walk starts at the roots (parent id -1) and visits, for each visited object, every
  // object below type 100 whose parent id equals its id. Seen as a graph of ids (an edge from each
  // object's parent id to its id), the walk ends exactly when no cycle is reachable from -1; duplicate
  // ids without a cycle only make it visit some objects more than once, which the show draws (the
  // last visit's placement wins), so that is a warning unless the visits multiply beyond reason.
  void CheckHierarchy(const SceneRecord& scene, const std::string& sceneWhere) {
    // Objects of type 100 and up are left out, so they are neither walked nor reported below as
    // cut off from a root. The index lists keep record order, which also sets the order of the
    // walk.
    std::unordered_map<int, std::vector<size_t>> children;  // parent id -> objects naming it
    for (size_t i = 0; i < scene.objects.size(); ++i)
      if (scene.objects[i].type() < 100) children[scene.objects[i].parentId].push_back(i);
    auto objectWhere = [&](size_t q) { return sceneWhere + ", " + Named("object", q, scene.objects[q].id); };

    // Depth-first over ids, without recursion: a grey id is on the current path, a black one done.
    enum Colour : char { kWhite, kGrey, kBlack };
    // An id not met yet reads as kWhite, because operator[] creates its entry with the value zero,
    // the first enumerator. kWhite must therefore stay first.
    std::unordered_map<int, Colour> colour;
    std::vector<int> order;  // ids in post-order
    // Each entry holds an id and the position of its next child to visit. The walk begins at -1,
    // the parent id of the roots, which is grey from the start, so reaching an object whose own id
    // is -1 counts as a cycle.
    std::vector<std::pair<int, size_t>> stack{{-1, 0}};
    colour[-1] = kGrey;
    while (!stack.empty()) {
      // Both names refer into the stack's storage and are dead after pop_back or push_back. That
      // is why the id is recorded before the pop, and next is advanced before a child is pushed.
      auto& [id, next] = stack.back();
      auto it = children.find(id);
      if (it == children.end() || next >= it->second.size()) {
        colour[id] = kBlack;
        order.push_back(id);
        stack.pop_back();
        continue;
      }
      const size_t q = it->second[next++];
      const int childId = scene.objects[q].id;
      Colour& c = colour[childId];
      // A grey id is its own ancestor. With a root of id 3, an object 4 under parent 3 and another
      // object 3 under parent 4, the walk goes -1, 3, 4 and meets 3 again. Returning here matters,
      // as the counting below relies on an order without cycles.
      if (c == kGrey) {
        Error(scene.objects[q].offset, objectWhere(q),
              FormatMessage("the transform hierarchy runs in a cycle through parent id %d: its walk never ends",
                            scene.objects[q].parentId));
        return;
      }
      if (c == kWhite) {
        c = kGrey;
        stack.push_back({childId, 0});
      }
    }

    // How often the walk expands each id: once for the roots, then the sum over its objects of how
    // often their parent id is expanded (ids in reverse post-order are in walk order).
    constexpr uint64_t kMaxVisits = uint64_t{1} << 16;
    std::unordered_map<int, uint64_t> expansions{{-1, 1}};
    std::vector<uint64_t> visits(scene.objects.size(), 0);
    uint64_t total = 0;
    size_t repeated = 0, firstRepeated = 0;
    // In reverse post-order an id comes after the ids of its objects' parents, so its count is
    // complete when it is read. Two roots sharing id 5 bring expansions[5] to 2; a child with
    // parent 5 then gets 2 visits, and the total is 1 + 1 + 2 = 4.
    for (size_t k = order.size(); k-- > 0;) {
      auto it = children.find(order[k]);
      if (it == children.end()) continue;
      const uint64_t times = expansions[order[k]];
      for (size_t q : it->second) {
        visits[q] = times;
        // The sums stop one above the limit, which is enough to show it was passed and keeps them
        // from overflowing. Pairs of objects sharing an id, chained 15 deep, make 65534 visits and
        // pass; a 16th pair would bring 131070, which is held at 65537.
        total = std::min(total + times, kMaxVisits + 1);
        uint64_t& e = expansions[scene.objects[q].id];
        e = std::min(e + times, kMaxVisits + 1);
        // Counts objects, not visits, and remembers the first one in walk order, which need not be
        // the first in the record list.
        if (times > 1 && repeated++ == 0) firstRepeated = q;
      }
    }
    if (total > kMaxVisits) {
      Error(scene.offset, sceneWhere,
            FormatMessage("duplicate ids make the transform hierarchy walk visit more than %llu objects a frame",
                          static_cast<unsigned long long>(kMaxVisits)));
      return;
    }
    if (repeated > 0) {
      const ObjectRecord& o = scene.objects[firstRepeated];
      Warn(o.offset, objectWhere(firstRepeated),
           FormatMessage("duplicate ids make the transform hierarchy reach this object %llu times through parent id %d "
                         "(%zu object%s reached more than once); each is drawn where its last visit puts it",
                         static_cast<unsigned long long>(visits[firstRepeated]), o.parentId, repeated,
                         repeated == 1 ? "" : "s"));
    }
    // An object with no visits has a parent that does not exist or belongs to a group cut off from
    // the roots. Objects 3 and 4 that name each other as parent, with no root leading to them, end
    // up here as warnings: the walk never enters their loop, so it is not the cycle error.
    for (size_t i = 0; i < scene.objects.size(); ++i) {
      const ObjectRecord& o = scene.objects[i];
      if (o.type() < 100 && visits[i] == 0)
        Warn(o.offset, objectWhere(i),
             FormatMessage("its parent chain (parent id %d) does not reach a root; it keeps its rest placement", o.parentId));
    }
  }

  // The search runs from the back, so the last of several scenes with one id is found: for ids 4,
  // 7, 4 a search for 4 gives index 2.
  const SceneRecord* FindSceneRecord(int id) const {
    for (size_t s = p_.scenes.size(); s-- > 0;)
      if (p_.scenes[s].id == id) return &p_.scenes[s];
    return nullptr;
  }

  void CheckTimeline() {
    const int loopMs = TimelineLoopLengthMs(p_);
    for (size_t i = 0; i < p_.timeline.size(); ++i) {
      const TimelineRecord& e = p_.timeline[i];
      const std::string where = FormatMessage("timeline entry[%zu] (kind %d)", i, e.kind);
      // Entry times count in steps of 10 ms, so a stored 150 means 1500 ms. An entry whose end
      // equals its start passes this test.
      if (e.end < e.start && e.kind >= 1 && e.kind <= 6)
        Warn(e.offset, where,
             FormatMessage("its end (%d ms) is before its start (%d ms); it never draws", 10 * e.end, 10 * e.start));
      // The clock runs modulo the loop length and so never reaches it. With a loop of 6000 ms, a
      // start of 600 (6000 ms) is reported and 599 (5990 ms) is not.
      if (e.kind >= 1 && e.kind <= 6 && 10 * e.start >= loopMs)
        Warn(e.offset, where,
             FormatMessage("it starts at %d ms, at or after the timeline's loop length of %d ms; it is never drawn",
                           10 * e.start, loopMs));
      CheckEntryDrawsSomething(e, where);
      switch (e.kind) {
        case 1:
          if (e.textured && !FindTexture(e.textureId))
            Warn(e.offset, where, FormatMessage("names texture %d, which does not exist; it draws nothing", e.textureId));
          break;
        case 2:
          CheckSceneView(i, where);
          break;
        case 4:
        case 5:
        case 6:
          // In these kinds textureId holds a capture slot. Kind 4 takes the capture, so only 5 and
          // 6 need an earlier one, and a slot out of range is not searched for.
          if (e.textureId >= kCaptureSlotLimit)
            Error(e.offset, where,
                  FormatMessage("capture slot %d is not below %d", e.textureId, kCaptureSlotLimit));
          else if (e.kind != 4)
            CheckCaptureBefore(i, where);
          break;
        default:
          break;
      }
    }
  }

  // The camera path a scene view plays: the last of its scene's paths with that id, as the loader
  // keeps them (null when there is none).
  const CameraPathRecord* ViewCamera(const TimelineRecord& e) const {
    const SceneRecord* scene = FindSceneRecord(e.sceneId);
    if (!scene) return nullptr;
    for (size_t c = scene->cameraPaths.size(); c-- > 0;)
      if (scene->cameraPaths[c].id == e.cameraId) return &scene->cameraPaths[c];
    return nullptr;
  }

  // A view through a path without keys borrows the camera of the scene view drawn before it; the
  // first one drawn has none to borrow. Some view with a keyed camera must start earlier, or at the
  // same time and be listed before it.
  bool KeyedViewBefore(size_t index) const {
    const TimelineRecord& e = p_.timeline[index];
    for (size_t k = 0; k < p_.timeline.size(); ++k) {
      const TimelineRecord& f = p_.timeline[k];
      // A view that ends before it starts is not drawn and lends nothing, and a view without keys
      // has no camera of its own to lend. A keyless view at index 1 starting at 200 is served by a
      // keyed one at index 4 starting at 100, but not by one at index 4 starting at 200.
      if (k == index || f.kind != 2 || f.end < f.start) continue;
      const CameraPathRecord* camera = ViewCamera(f);
      if (camera && !camera->keys.empty() && (f.start < e.start || (f.start == e.start && k < index))) return true;
    }
    return false;
  }

  void CheckSceneView(size_t index, const std::string& where) {
    const TimelineRecord& e = p_.timeline[index];
    const SceneRecord* scene = FindSceneRecord(e.sceneId);
    if (!scene) {
      Warn(e.offset, where, FormatMessage("names scene %d, which does not exist; it draws nothing", e.sceneId));
      return;
    }
    bool camera = false, set = false;
    for (const CameraPathRecord& c : scene->cameraPaths) camera |= c.id == e.cameraId;
    for (const AnimSetRecord& a : scene->animSets) set |= a.id == e.animSetId;
    // The tests build on each other: once camera is true, the scene is known to have a path with
    // this id, so ViewCamera in the last branch cannot return null.
    if (scene->cameraPaths.empty())
      Warn(e.offset, where, FormatMessage("scene %d has no camera; the view draws nothing", e.sceneId));
    else if (!camera)
      Warn(e.offset, where,
           FormatMessage("names camera path %d, which scene %d does not have; it draws nothing", e.cameraId, e.sceneId));
    else if (ViewCamera(e)->keys.empty() && !KeyedViewBefore(index))
      Warn(e.offset, where,
           FormatMessage("its camera path %d has no keys, and no scene view with a keyed camera is drawn before it to "
                         "lend it one; it draws nothing",
                         e.cameraId));
    // A scene without animation sets has none to choose from, so its views get no warning whatever
    // id they name.
    if (!set && !scene->animSets.empty())
      Warn(e.offset, where,
           FormatMessage("names animation set %d, which scene %d does not have; its objects stay at rest", e.animSetId,
                         e.sceneId));
  }

  // An echo or a distortion draws what a capture of its slot took earlier in the same frame: one
  // drawn before it in the timeline whose window holds the effect's start. Without one the effect
  // starts from an empty slot (black) or a picture left from long before.
  void CheckCaptureBefore(size_t index, const std::string& where) {
    const TimelineRecord& e = p_.timeline[index];
    for (size_t k = 0; k < index; ++k) {
      const TimelineRecord& c = p_.timeline[k];
      // Both ends of the capture's window count: one from 100 to 200 serves an effect that starts
      // at 200 but not one at 201. It must also stand earlier in the list, even if its start time
      // is earlier anyway.
      if (c.kind == 4 && c.textureId == e.textureId && c.start <= e.start && c.end >= e.start) return;
    }
    Warn(e.offset, where,
         FormatMessage("no capture of slot %d is drawn before it when it starts (%d ms); it shows an empty slot (black) "
                       "or a stale picture",
                       e.textureId, 10 * e.start));
  }

  // Entries whose rectangle is empty or off the screen at both ends, or that are drawn fully
  // transparent, draw nothing.
  void CheckEntryDrawsSomething(const TimelineRecord& e, const std::string& where) {
    if (KindHasRects(e.kind)) {
      // Edges are inclusive, so a rectangle whose left equals its right is not empty, and 639 and
      // 479 are the last visible column and row.
      auto empty = [](const StoredRect& r) { return r.right < r.left || r.bottom < r.top; };
      // Both ends must lie beyond the same side. A rectangle that moves from right = -10 to left =
      // 700 crosses the screen on its way and is not reported.
      auto off = [](const StoredRect& a, const StoredRect& b) {
        return (a.right < 0 && b.right < 0) || (a.bottom < 0 && b.bottom < 0) || (a.left > 639 && b.left > 639) ||
               (a.top > 479 && b.top > 479);
      };
      if (empty(e.startRect) && empty(e.endRect))
        Warn(e.offset, where, "its rectangle is empty (right before left or bottom above top); it draws nothing");
      else if (off(e.startRect, e.endRect))
        Warn(e.offset, where, "its rectangle lies off the 640 x 480 screen from start to end; it draws nothing");
    }
    // Source factor srcAlpha with alpha 0 adds nothing; destination one or oneMinusSrcAlpha keeps
    // what is there.
    constexpr int kOne = 1, kSrcAlpha = 4, kOneMinusSrcAlpha = 5;
    // Component 3 is the alpha, and it must be 0 at both ends, since an entry with one end above 0
    // fades in or out. Other blend factors are left alone, because with them a zero alpha can
    // still change the picture.
    if (KindHasColors(e.kind) && e.blendSrc == kSrcAlpha && (e.blendDst == kOne || e.blendDst == kOneMinusSrcAlpha) &&
        e.startColor[3] == 0 && e.endColor[3] == 0)
      Warn(e.offset, where, "its alpha is 0 from start to end, and blended by alpha it draws nothing");
  }

  const ProductionRecords& p_;
  std::unordered_set<int> pageIds_;
  std::vector<ProductionDiagnostic> out_;
};

}  // namespace

std::string ProductionDiagnostic::ToString() const {
  return FormatMessage("%s: %s, at byte offset %zu", severity == kError ? "error" : "warning", message.c_str(), offset);
}

// The budget's findings follow the Checker's. The order matters to LoadCheckedProduction, which
// passes on the first error in the list.
std::vector<ProductionDiagnostic> CheckProductionRecords(const ProductionRecords& records) {
  std::vector<ProductionDiagnostic> found = Checker(records).Run();
  // Valid records can still ask for minutes of work: each kind is held to its budget.
  for (ProductionDiagnostic& d : CheckWorkBudget(records)) found.push_back(std::move(d));
  return found;
}

// Findings from an earlier call are dropped. A blob that cannot be decoded gives one error with an
// empty where, and its records are not checked.
bool CheckProduction(const uint8_t* data, size_t size, std::vector<ProductionDiagnostic>& diagnostics,
                     ProductionRecords* records) {
  ProductionRecords local;
  ProductionRecords& r = records ? *records : local;
  ProductionError error;
  diagnostics.clear();
  if (!DecodeProduction(data, size, r, &error)) {
    diagnostics.push_back({ProductionDiagnostic::kError, error.offset, error.message, ""});
    return false;
  }
  diagnostics = CheckProductionRecords(r);
  return !HasErrors(diagnostics);
}

bool HasErrors(const std::vector<ProductionDiagnostic>& diagnostics) {
  for (const ProductionDiagnostic& d : diagnostics)
    if (d.severity == ProductionDiagnostic::kError) return true;
  return false;
}

// The production is released before anything is read, so a refused blob also costs the caller what
// was loaded there before.
bool LoadCheckedProduction(Production& production, const uint8_t* data, size_t size, const LoadOptions& options,
                           std::string* error, std::vector<ProductionDiagnostic>* diagnostics) {
  ReleaseProduction(production);
  ProductionRecords records;
  std::vector<ProductionDiagnostic> local;
  std::vector<ProductionDiagnostic>& found = diagnostics ? *diagnostics : local;
  if (!CheckProduction(data, size, found, &records)) {
    // CheckProduction also returns false only with an error in the list, so this loop finds one.
    // The text is put together here because ToString would add the severity in front.
    for (const ProductionDiagnostic& d : found) {
      if (d.severity != ProductionDiagnostic::kError) continue;
      if (error) *error = d.message + ", at byte offset " + std::to_string(d.offset);
      break;
    }
    return false;
  }
  // A failure while building is not added to the diagnostics, which hold the findings of the
  // check.
  return BuildProduction(production, records, options, error);
}

}  // namespace vantoris
