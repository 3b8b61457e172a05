/*
 * Turns a production blob into the linked records the player uses. LoadProductionData decodes the
 * bytes and hands the records to BuildProduction, which builds texture pages, textures, scenes and
 * the timeline in that order, since each stage looks up what earlier ones made. A shared
 * BuildContext carries the memory budget and the first fault through the stages. After a fault the
 * remaining stages are skipped and what was built is released, so the caller gets a complete
 * production or an empty one with an error.
 */
#include "loader/load_production.h"

#include <GL/gl.h>

#include <cstring>

#include "loader/build_context.h"
#include "loader/data_reader.h"
#include "base/format_message.h"
#include "loader/production_format.h"
#include "model/record_memory.h"
#include "texgen/texture_ops.h"
#include "texgen/textures.h"

namespace vantoris {

namespace {

// Returns nothing: a page that does not fit leaves its fault in the context, which BuildProduction
// checks. Pages are linked at the head, so the list ends up in reverse of the stored order.
void BuildPages(BuildContext& context, const ProductionRecords& records) {
  Production& production = context.production;
  const int pageCount = static_cast<int>(records.pages.size());
  for (int i = 1; i <= pageCount; ++i) {
    const TexturePageRecord& record = records.pages[i - 1];
    if (!context.Charge(record.offset, sizeof(TexturePage), {"texture page", static_cast<size_t>(i - 1)})) return;
    auto* page = NewRecord<TexturePage>();
    InitTexturePage(*page);
    page->id = record.id;
    page->next = production.texturePages;
    production.texturePages = page;
    const int n = static_cast<int>(record.ops.size());
    for (int k = 0; k < n; ++k) {
      const TextureOpRecord& opRecord = record.ops[k];
      TextureOp op;
      std::memcpy(op.bytes, opRecord.bytes.data(), sizeof op.bytes);
      // The text goes to the slot of the operation's position; the slot was zero-filled, so the
      // text ends with a zero.
      if (op.opCode() == kOpText && k < kTextSlots)
        std::memcpy(page->textSlots[k], opRecord.text.data(), std::min<size_t>(opRecord.text.size(), kTextSlotBytes - 1));
      // Without painting the page keeps its initial pixels, but texts are still stored and
      // progress is still reported.
      if (context.options.paintTextures) RunTextureOp(*page, op);
      if (context.options.progress) {
        // Each page has an equal share of the progress, split evenly among its operations. With 4
        // pages, operation 5 of 10 on the second page gives 5 x 0.25 / 10 + 1 / 4 = 0.375. A page
        // without operations reports nothing.
        const float fraction = static_cast<float>(k) * (1.0f / static_cast<float>(pageCount)) / static_cast<float>(n) +
                               static_cast<float>(i - 1) / static_cast<float>(pageCount);
        context.options.progress(fraction);
      }
    }
  }
}

// A texture with its pixels and no OpenGL name, for loading without a context.
void AddUnuploadedTexture(Production& production, const TextureRecord& record) {
  const TexturePage* page = FindTexturePage(production, record.pageId());
  // A texture whose page or layer does not exist is left out without a fault; a later lookup of
  // its id has to cope with that.
  if (!page || record.layer() >= kPageLayers) return;
  auto* texture = NewRecord<Texture>();
  texture->pageId = record.pageId();
  texture->layer = record.layer();
  texture->id = record.id();
  std::memcpy(texture->pixels, page->layers + static_cast<size_t>(record.layer()) * kLayerBytes, kLayerBytes);
  // Makes each pixel opaque, whatever the page layer held in its fourth byte.
  for (int p = 0; p < kPageSize * kPageSize; ++p) texture->pixels[p * 4 + 3] = 255;
  texture->next = production.textures;
  production.textures = texture;
}

void BuildTextures(BuildContext& context, const ProductionRecords& records) {
  for (size_t i = 0; i < records.textures.size(); ++i) {
    const TextureRecord& record = records.textures[i];
    // Charged before it is known whether the texture can be made, so a skipped one still counts
    // against the budget.
    if (!context.Charge(record.offset, sizeof(Texture), {"texture", i})) return;
    if (context.options.uploadTextures)
      CreateTexture(context.production, record.bytes.data());
    else
      AddUnuploadedTexture(context.production, record);
  }
}

void SetRect(TimelineRect& rect, const StoredRect& stored) {
  rect.left = stored.left;
  rect.right = stored.right;
  rect.top = stored.top;
  rect.bottom = stored.bottom;
}

void SetColor(float color[4], const std::array<uint8_t, 4>& bytes) {
  for (int c = 0; c < 4; ++c) color[c] = Fraction(bytes[c]);
}

// A decoded record holds zero in every field its kind does not store, as a fresh entry does (and
// blend code 0 is GL_ZERO), so the fields are copied whatever the kind; only the references are
// resolved by kind.
void BuildTimeline(BuildContext& context, const ProductionRecords& records) {
  Production& production = context.production;
  for (size_t i = 0; i < records.timeline.size(); ++i) {
    const TimelineRecord& r = records.timeline[i];
    if (!context.Charge(r.offset, sizeof(TimelineEntry), {"timeline entry", i})) return;
    auto* e = NewRecord<TimelineEntry>();
    // Entries are added at the tail and so keep their stored order, unlike pages and scenes, which
    // are added at the head.
    if (production.timelineTail)
      production.timelineTail->next = e;
    else
      production.timelineHead = e;
    production.timelineTail = e;

    e->kind = r.kind;
    // Stored times count tens of the runtime unit, and the end is inclusive. An entry from 100 to
    // 199 covers 1000 to 1999, so one that starts at 200 follows at 2000 without a gap or an
    // overlap.
    e->start = 10 * r.start;
    e->end = 10 * r.end + 9;
    e->layer = r.layer;
    SetRect(e->startRect, r.startRect);
    SetRect(e->endRect, r.endRect);
    SetColor(e->startColor, r.startColor);
    SetColor(e->endColor, r.endColor);
    e->blendSrc = BlendFactor(r.blendSrc);
    e->blendDst = BlendFactor(r.blendDst);
    e->textured = r.textured;
    e->textureId = r.textureId;
    e->sceneId = r.sceneId;
    e->cameraId = r.cameraId;
    e->animSetId = e->animSet = r.animSetId;
    e->cameraTimeFrom = r.cameraTimeFrom;
    e->cameraTimeTo = r.cameraTimeTo;
    e->animTimeFrom = r.animTimeFrom;
    e->animTimeTo = r.animTimeTo;
    e->clearColor = r.clearColor;
    e->clearDepth = r.clearDepth;
    e->echoCount = r.echoCount;
    e->echoSpread = r.echoSpread;
    e->effect = r.effect;
    e->phaseFrom = r.phaseFrom;
    e->phaseTo = r.phaseTo;
    // Needs the textures and scenes in place, which is why the timeline is built last.
    ResolveTimelineEntry(production, *e);
  }
}

}  // namespace


// Recurses to the outermost record first, so the text reads from the scene inwards. It is called
// only when a fault is reported, and the enclosing names must still exist then.
std::string RecordName::Describe() const {
  const std::string outer = parent ? parent->Describe() : std::string();
  const char* comma = parent ? ", " : "";
  if (id == kNoId) return FormatMessage("%s%s%s[%zu]", outer.c_str(), comma, label, index);
  return FormatMessage("%s%s%s[%zu] (id %d)", outer.c_str(), comma, label, index, id);
}

// A total exactly equal to the limit still fits. The sum is only tested here; Charge is what adds
// to it.
bool BuildContext::Fits(uint32_t offset, int64_t more, const RecordName& where) {
  if (bytes + more <= options.maxBytes) return true;
  return Fail(offset, FormatMessage("%s: building it would need more than %lld bytes of memory",
                                    where.Describe().c_str(), static_cast<long long>(options.maxBytes)));
}

bool BuildContext::Fail(uint32_t offset, const std::string& what) {
  // Later faults are dropped, so the message names the first thing that went wrong.
  if (!failed) {
    failed = true;
    error = FormatMessage("%s, at byte offset %u", what.c_str(), offset);
  }
  return false;
}

// The stored code is an index into the table: 4 gives GL_SRC_ALPHA and 10, the last,
// GL_SRC_ALPHA_SATURATE. Anything higher falls back to GL_ZERO.
int BlendFactor(uint8_t code) {
  static const int kFactors[] = {GL_ZERO,      GL_ONE,       GL_SRC_COLOR,           GL_ONE_MINUS_SRC_COLOR,
                                 GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA,
                                 GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA_SATURATE};
  return code < sizeof kFactors / sizeof kFactors[0] ? kFactors[code] : GL_ZERO;
}

bool BuildProduction(Production& production, const ProductionRecords& records, const LoadOptions& options,
                     std::string* error) {
  ReleaseProduction(production);
  BuildContext context{production, options, 0, false, {}};
  BuildPages(context, records);
  if (!context.failed) BuildTextures(context, records);
  // The result of BuildScene is not needed, since a fault also sets the flag that ends the loop.
  for (size_t i = 0; i < records.scenes.size() && !context.failed; ++i) BuildScene(context, records.scenes[i], i);
  if (!context.failed) BuildTimeline(context, records);
  production.length = ShowLength{static_cast<int>(records.loopMs), static_cast<int>(records.endMs)};
  if (context.failed) {
    // Goes first, while the texture records that hold these names still exist.
    ReleaseTextures(production);  // the OpenGL names of the textures made so far
    ReleaseProduction(production);
    if (error) *error = context.error;
    return false;
  }
  return true;
}

bool LoadProductionData(Production& production, const uint8_t* data, size_t size, const LoadOptions& options,
                        std::string* error) {
  // The old content goes before decoding starts, so a blob that cannot be decoded also leaves the
  // production empty.
  ReleaseProduction(production);
  ProductionRecords records;
  ProductionError decodeError;
  if (!DecodeProductionUnnamed(data, size, records, &decodeError)) {
    if (error) *error = decodeError.ToString();
    return false;
  }
  return BuildProduction(production, records, options, error);
}

// Shorthand for callers that only want progress reports; the other options keep their defaults.
bool LoadProductionData(Production& production, const uint8_t* data, size_t size,
                        const std::function<void(float)>& progress, std::string* error) {
  LoadOptions options;
  options.progress = progress;
  return LoadProductionData(production, data, size, options, error);
}

}  // namespace vantoris
