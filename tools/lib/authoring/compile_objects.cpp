// One object of a scene: its type and the keys every object takes (parent, textures, colour,
// texture placement, flags), the parameters of its type, and for mesh objects the rest placement.
#include <cmath>

#include "authoring/compile_sections.h"
#include "loader/production_format.h"
#include "model/scene.h"

namespace vantoris {

namespace {

// Keys every object takes, then the keys of each type.
const char* const kObjectCommonKeys[] = {"name", "id", "type", "parent", "texture", "texture2", "color", "alpha",
                                         "skippedByte", "texRepeat", "texOffset", "texRepeat0", "texRepeat1",
                                         "texOffset0", "texOffset1", "texNoSwap", "texMirror", "texMirror0",
                                         "texMirror1", "flipNormals", "flags", "matrix", "position", "rotate",
                                         "scale", "anim", nullptr};

// The keys one object type takes beyond the common ones. CompileObject matches `type` against the
// object's own type and appends `keys` to the list it checks the object with, so a key that Params
// starts to read for a type has to be added here too, or it is reported as unknown.
struct TypeKeys {
  int type;
  std::vector<const char*> keys;
};
// A type without a row takes the common keys alone. The subdivide and smooth rows agree because
// Params reads those types in one shared branch.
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

// Reads texture repeat and offset, each written as a pair or as single keys. The pair is read
// first, so a single key overrides its half: texRepeat: [2, 3] with texRepeat1: 5 stores 2 and 5.
// A deformer gets the bytes but none of the four flag bits.
void TexturePlacement(CompileContext& c, const Node& o, ObjectRecord& rec, uint32_t& flags, bool deformer) {
  struct Pair {
    const char* both;
    const char* first;
    const char* second;
    uint8_t* a;
    uint8_t* b;
    uint32_t bitA, bitB;
  };
  // Each row ties three source keys to the two record bytes and flag bits they fill. The pointers
  // reach into `rec`, so the rows are of use during this call only.
  Pair pairs[] = {{"texRepeat", "texRepeat0", "texRepeat1", &rec.texRepeat0, &rec.texRepeat1, kFlagRepeat0, kFlagRepeat1},
                  {"texOffset", "texOffset0", "texOffset1", &rec.texOffset0, &rec.texOffset1, kFlagOffset0, kFlagOffset1}};
  for (const Pair& p : pairs) {
    if (const Node n = o[p.both]) {
      if (!n.IsSequence() || n.size() != 2) {
        c.r.Error(n, std::string(p.both) + ": takes two numbers 0 to 255");
      } else {
        if (auto v = c.r.Integer(n[0], 0, 255, p.both)) *p.a = static_cast<uint8_t>(*v);
        if (auto v = c.r.Integer(n[1], 0, 255, p.both)) *p.b = static_cast<uint8_t>(*v);
        // A pair of the right length sets both bits, and an element that is refused leaves its
        // byte as it was. The single keys below set their bit only when their number was accepted.
        if (!deformer) flags |= p.bitA | p.bitB;
      }
    }
    if (c.Int(o, p.first, 0, 255, *p.a) && !deformer) flags |= p.bitA;
    if (c.Int(o, p.second, 0, 255, *p.b) && !deformer) flags |= p.bitB;
  }
}

// Turns a list of object names or numbers into stored ids, in source order and with repeats kept.
// An entry that Ref cannot resolve is left out, so the result can be shorter than the source list;
// an absent or malformed list gives an empty result.
std::vector<int16_t> IdList(CompileContext& c, const Node& n, const SceneNames& names, const char* what) {
  std::vector<int16_t> ids;
  if (!n) return ids;
  if (!c.r.ExpectList(n, what)) return ids;
  for (const Node& item : n)
    if (auto v = c.Ref(item, names.objects, -32768, 32767, "object")) ids.push_back(static_cast<int16_t>(*v));
  return ids;
}

// Fills the fields that depend on the type. Defaults are assigned first and Int writes only on
// success, so an absent or refused number keeps its default. `flags` is a reference because the
// deformer branch adds bits to it, which is why this must run before the flags are stored in the
// record.
void Params(CompileContext& c, const Node& o, int type, ObjectRecord& rec, uint32_t& flags, const SceneNames& names) {
  switch (type) {
    case kTypeSphere:
      rec.params = {12, 12, 0};
      c.Int(o, "rings", 0, 255, rec.params[0]);
      c.Int(o, "segments", 0, 255, rec.params[1]);
      break;
    case kTypeCylinder: {
      rec.params = {12, 1, 1};
      c.Int(o, "segments", 0, 255, rec.params[0]);
      c.Int(o, "divisions", 0, 255, rec.params[1]);
      // ByteFlag writes to a uint8_t, while the parameters also have to hold values such as an
      // angle of -32768, so the flag passes through a local byte.
      uint8_t caps = 1;
      c.ByteFlag(o, "caps", caps);
      rec.params[2] = caps;
      break;
    }
    case kTypeCone: {
      rec.params = {12, 1, 0};
      c.Int(o, "segments", 0, 255, rec.params[0]);
      uint8_t closed = 1;
      c.ByteFlag(o, "closed", closed);
      rec.params[1] = closed;
      break;
    }
    case kTypeArc:
      rec.params = {12, 180, 0};
      c.Int(o, "segments", 0, 255, rec.params[0]);
      c.Int(o, "angle", -32768, 32767, rec.params[1]);
      break;
    case kTypeSweep:
      // The path's object id goes to params[0] and the profile's to params[1]; both keys are
      // required. They are looked up among names assigned beforehand, so a sweep may name an
      // object that comes later in the list.
      for (int k = 0; k < 2; ++k) {
        const char* key = k == 0 ? "path" : "profile";
        if (!o[key]) {
          c.r.Error(o, std::string("a sweep names its ") + key + " object (" + key + ":)");
        } else if (auto v = c.Ref(o[key], names.objects, -32768, 32767, "object")) {
          rec.params[k] = *v;
        }
      }
      break;
    case kTypeLine:
      rec.params = {10, 0, 0};
      c.Int(o, "segments", 0, 255, rec.params[0]);
      break;
    case kTypeGrid:
      rec.params = {8, 8, 0};
      c.Int(o, "columns", 0, 255, rec.params[0]);
      c.Int(o, "rows", 0, 255, rec.params[1]);
      break;
    case kTypeMerge:
      rec.ids = IdList(c, o["members"], names, "members");
      c.EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
      break;
    case kTypeSubdivide:
    case kTypeSubdivideLinear:
    case kTypeSmooth:
      // Leaving out `repeat` means 1, while a written 0 is accepted and stored.
      rec.repeatCount = 1;
      c.Int(o, "repeat", 0, 255, rec.repeatCount);
      rec.ids = IdList(c, o["targets"], names, "targets");
      c.EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
      break;
    case kTypeDiscarded:
      c.Int(o, "byte", 0, 255, rec.discardedByte);
      if (const Node w = o["words"]) {
        if (!w.IsSequence() || w.size() != 2) {
          c.r.Error(w, "words: takes two numbers 0 to 65535");
        } else {
          for (int k = 0; k < 2; ++k)
            if (auto v = c.r.Integer(w[k], 0, 65535, "word")) rec.discardedWords[k] = static_cast<uint16_t>(*v);
        }
      }
      if (o["reals"]) c.r.Reals(o["reals"], 12, c.realSize, rec.discardedReals.data(), "reals");
      break;
    case kTypeDeformer: {
      if (!o["map"]) c.r.Error(o, "a deformer names its map texture (map:)");
      // The mode has to be read before the vector and the angle, since it decides which of them
      // are required and which are refused.
      if (o["mode"]) {
        if (auto v = c.Coded(o["mode"], kDeformModeNames, 255, "deformation mode")) rec.mode = static_cast<uint8_t>(*v);
      }
      // Modes 0 and 1 store a vector of three reals, mode 2 a vector and an angle, and higher
      // modes neither.
      const int reals = rec.mode <= 1 ? 3 : rec.mode == 2 ? 4 : 0;
      if (reals >= 3) {
        // In mode 1 the vector starts from 1, 1, 1. That does not make `vector` optional: leaving
        // it out is still reported below.
        if (rec.mode == 1) rec.modeReals = {RoundReal(1, c.realSize), RoundReal(1, c.realSize), RoundReal(1, c.realSize), 0};
        if (o["vector"]) c.r.Reals(o["vector"], 3, c.realSize, rec.modeReals.data(), "vector");
        else c.r.Error(o, "a deformer gives its vector (vector: [x, y, z])");
      } else if (o["vector"]) {
        c.r.Error(o["vector"], "this deformation mode takes no vector");
      }
      if (reals == 4) {
        // The angle is stored in radians as the fourth real, after the vector. Degrees are
        // converted, so 90 becomes about 1.5708; when both keys are present, `radians` is used.
        if (o["radians"]) rec.modeReals[3] = c.r.Real(o["radians"], c.realSize, "radians").value_or(0);
        else if (o["degrees"]) rec.modeReals[3] = RoundReal(c.r.Number(o["degrees"], "degrees").value_or(0) * kPi / 180.0, c.realSize);
        else c.r.Error(o, "a rotating deformer gives its angle (degrees: or radians:)");
      } else if (o["radians"] || o["degrees"]) {
        c.r.Error(o["radians"] ? o["radians"] : o["degrees"], "only the rotate mode takes an angle");
      }
      if (o["channel"]) {
        if (auto v = c.Coded(o["channel"], kChannelNames, 3, "map channel")) flags |= static_cast<uint32_t>(*v) << kFlagChannelShift;
      }
      // For a deformer the kFlagFlipNormals bit carries `noWrap`. CompileObject therefore ignores
      // `flipNormals` on deformers, which keeps that key from setting this bit.
      if (c.Flag(o, "noWrap")) flags |= kFlagFlipNormals;
      rec.ids = IdList(c, o["targets"], names, "targets");
      c.EmptyCount<int16_t>(o, "emptyIdCount", rec.idsEmptyCount);
      break;
    }
    default:
      break;
  }
}

// Reads three numbers into `out`, which the caller has filled with defaults. A component that is
// not a number keeps its default, and a list of the wrong length leaves all three untouched.
void Vector(CompileContext& c, const Node& n, double* out, const char* what) {
  if (!n.IsSequence() || n.size() != 3) {
    c.r.Error(n, std::string(what) + " must be a list of 3 numbers");
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = c.r.Number(n[i], what).value_or(out[i]);
}

// The rest placement: matrix: (12 reals, rows 0..2) or position, rotate (degrees about x, then
// y, then z) and scale, composed as translation * rotation * scale.
void Placement(CompileContext& c, const Node& o, ObjectRecord& rec) {
  // When both forms are given, the fault is reported and only the matrix is read. Its twelve reals
  // fill the record as three rows of four, the layout the composed form below also writes.
  if (const Node m = o["matrix"]) {
    if (o["position"] || o["rotate"] || o["scale"])
      c.r.Error(m, "an object has either a matrix or position/rotate/scale");
    c.r.Reals(m, 12, c.realSize, rec.matrix.data(), "matrix");
    return;
  }
  double t[3] = {0, 0, 0}, a[3] = {0, 0, 0}, s[3] = {1, 1, 1};
  if (const Node n = o["position"]) Vector(c, n, t, "position");
  if (const Node n = o["rotate"]) Vector(c, n, a, "rotate");
  if (const Node n = o["scale"]) {
    // One number scales the three axes alike: scale: 2 becomes 2, 2, 2.
    if (n.IsScalar()) {
      s[0] = s[1] = s[2] = c.r.Number(n, "scale").value_or(1);
    } else {
      Vector(c, n, s, "scale");
    }
  }
  double cs[3], sn[3];
  for (int i = 0; i < 3; ++i) {
    cs[i] = std::cos(a[i] * kPi / 180.0);
    sn[i] = std::sin(a[i] * kPi / 180.0);
  }
  // R = Rz * Ry * Rx
  const double rx[3][3] = {{1, 0, 0}, {0, cs[0], -sn[0]}, {0, sn[0], cs[0]}};
  const double ry[3][3] = {{cs[1], 0, sn[1]}, {0, 1, 0}, {-sn[1], 0, cs[1]}};
  const double rz[3][3] = {{cs[2], -sn[2], 0}, {sn[2], cs[2], 0}, {0, 0, 1}};
  // The products are summed into these arrays, so they have to start at zero. With Rx rightmost, a
  // point is turned about x first and about z last.
  double zy[3][3] = {}, r[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) zy[i][j] += rz[i][k] * ry[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += zy[i][k] * rx[k][j];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      // Multiplying column j by s[j] puts the scale to the right of the rotation, so it acts
      // first, along the object's own axes. For rotate: [0, 0, 90] and scale: [2, 1, 1] the rows
      // come out as 0 -1 0, then 2 0 0, then 0 0 1.
      double v = r[i][j] * s[j];
      // The cosine of 90 degrees computes to about 6e-17; without this step such residues would be
      // stored in place of 0.
      if (std::fabs(v) < 1e-12) v = 0;
      rec.matrix[i * 4 + j] = RoundReal(v, c.realSize);
    }
    // The position is the fourth column, elements 3, 7 and 11, and is not scaled or rotated.
    rec.matrix[i * 4 + 3] = RoundReal(t[i], c.realSize);
  }
}


}  // namespace

// Builds the record of one object whose id is already assigned. `names` must hold all the scene's
// object names by now, because parents, sweeps and target lists are looked up in it. Faults are
// reported and reading goes on, so a record comes back even for a faulty object and the caller's
// lists stay in step.
ObjectRecord CompileObject(CompileContext& c, const Node& o, int id, const SceneNames& names) {
  ObjectRecord rec;
  rec.id = static_cast<int16_t>(id);
  if (!o.IsMap()) {
    c.r.Error(o, "an object must be a map of keys and values");
    return rec;
  }
  // Type 0 is a legal written value, so `typeKnown` is what tells it from a missing or unknown
  // type.
  int type = 0;
  bool typeKnown = false;
  if (!o["type"]) {
    c.r.Error(o, "an object has a type (cube, sphere, ... or a number)");
  } else if (auto v = c.Coded(o["type"], kObjectTypeNames, 255, "object type")) {
    type = *v;
    typeKnown = true;
  }
  // Allowed keys: the common ones and those of the type. Without a type the missing or unknown
  // type is the fault to report, so no key of any type is held against the object.
  std::vector<const char*> allowed(std::begin(kObjectCommonKeys), std::end(kObjectCommonKeys) - 1);
  for (const TypeKeys& tk : kTypeKeys)
    if (tk.type == type || !typeKnown) allowed.insert(allowed.end(), tk.keys.begin(), tk.keys.end());
  // The copy above dropped the null that ends kObjectCommonKeys. It has to go back after the
  // type's keys, because ExpectMap gets a bare pointer and no length.
  allowed.push_back(nullptr);
  c.r.ExpectMap(o, "an object", allowed.data());

  const bool deformer = type == kTypeDeformer;
  uint32_t flags = static_cast<uint32_t>(type);
  if (o["flags"]) {
    if (auto v = c.r.Integer(o["flags"], 0, 0xFFFFFFFFll, "flags")) {
      if (*v & 0xFF) c.r.Error(o["flags"], "flags: holds extra flag bits only; the low byte is the type");
      // The type set above stays intact whatever is written here: flags: 0x105 is reported for its
      // low byte 5 and adds only 0x100.
      flags |= static_cast<uint32_t>(*v) & ~0xFFu;
    }
  }
  if (o["parent"]) {
    // These two words are tested before the lookup, so an object that is itself named "none" or
    // "root" cannot be chosen as a parent by that name.
    if (o["parent"].IsScalar() && (o["parent"].Scalar() == "none" || o["parent"].Scalar() == "root")) {
      rec.parentId = -1;
    } else if (auto v = c.Ref(o["parent"], names.objects, -32768, 32767, "object")) {
      rec.parentId = static_cast<int16_t>(*v);
    }
  }
  if (o["texture"]) {
    if (auto v = c.Ref(o["texture"], c.textures, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
    if (!deformer) flags |= kFlagTextured;
  }
  // `map` fills the same field as `texture` and is read after it, so on a deformer the map wins.
  if (deformer && o["map"]) {
    if (auto v = c.Ref(o["map"], c.textures, 0, 255, "texture")) rec.textureId = static_cast<uint8_t>(*v);
  }
  if (o["texture2"]) {
    if (auto v = c.Ref(o["texture2"], c.textures, 0, 255, "texture")) rec.texture2Id = static_cast<uint8_t>(*v);
    flags |= kFlagTexture2;
  }
  if (const Node color = o["color"]) {
    if (color.IsMap()) {
      static const char* const kParts[] = {"r", "g", "b", "a", nullptr};
      c.r.ExpectMap(color, "color", kParts);
      // Each part given sets its own bit, so {g: 0.5} marks green alone. The shift relies on the
      // four colour bits being adjacent, in the order r, g, b, a.
      for (int k = 0; k < 4; ++k)
        if (color[kParts[k]]) {
          if (auto v = c.r.FractionByte(color[kParts[k]], "color component")) rec.color[k] = *v;
          flags |= kFlagColorR << k;
        }
    } else {
      // Four components are expected for a list of four or for text of nine characters, the length
      // of # and eight hex digits. Anything else is read as three, which leaves the alpha bit for
      // `alpha` to set.
      const int count = color.IsSequence() && color.size() == 4 ? 4
                        : color.IsScalar() && color.Scalar().size() == 9 ? 4
                                                                          : 3;
      c.r.Color(color, count, rec.color.data(), "color");
      for (int c = 0; c < count; ++c) flags |= kFlagColorR << c;
    }
  }
  if (o["alpha"]) {
    if (o["color"] && (flags & kFlagColorA)) c.r.Error(o["alpha"], "the colour already gives alpha");
    if (auto v = c.r.FractionByte(o["alpha"], "alpha")) rec.color[3] = *v;
    flags |= kFlagColorA;
  }
  if (o["skippedByte"]) {
    c.Int(o, "skippedByte", 0, 255, rec.skippedByte);
    flags |= kFlagSkipByte;
  }
  TexturePlacement(c, o, rec, flags, deformer);
  if (o["texNoSwap"] && c.Flag(o, "texNoSwap")) flags |= kFlagTexNoSwap;
  if (const Node m = o["texMirror"]) {
    if (!m.IsSequence() || m.size() != 2) {
      c.r.Error(m, "texMirror: takes two booleans");
    } else {
      if (c.r.Bool(m[0], "texMirror").value_or(false)) flags |= kFlagTexMirror0;
      if (c.r.Bool(m[1], "texMirror").value_or(false)) flags |= kFlagTexMirror1;
    }
  }
  // The single keys only add bits: texMirror0: false does not undo a true in the `texMirror` pair.
  if (c.Flag(o, "texMirror0")) flags |= kFlagTexMirror0;
  if (c.Flag(o, "texMirror1")) flags |= kFlagTexMirror1;
  if (!deformer && c.Flag(o, "flipNormals")) flags |= kFlagFlipNormals;

  Params(c, o, type, rec, flags, names);
  // Stored only now because Params may have added the channel and `noWrap` bits.
  rec.typeFlags = flags;
  if (IsMeshType(type)) Placement(c, o, rec);
  else if (typeKnown && (o["matrix"] || o["position"] || o["rotate"] || o["scale"]))
    c.r.Error(o, "only mesh objects have a placement (matrix, position, rotate, scale)");
  return rec;
}

}  // namespace vantoris
