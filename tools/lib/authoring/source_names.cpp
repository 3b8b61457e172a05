/*
 * Pairs the words of the source with stored numbers in constant arrays, and wraps each array in a
 * NameTable that the rest of the program reaches through the header. Both directions of lookup are
 * linear scans over the same pairs, so reading and printing cannot disagree about a word. An
 * unknown word or number is told to the caller as an empty result, not as a message.
 */
#include "authoring/source_names.h"

namespace vantoris {

namespace {

// The codes have gaps (2, 5, 13 and 14 have no word), so an entry's position is not its code.
constexpr NamedCode kTypes[] = {
    {"cube", 1},        {"sphere", 3},       {"dodecahedron", 4},     {"cylinder", 6},
    {"cone", 7},        {"icosahedron", 8},  {"arc", 9},              {"sweep", 10},
    {"line", 11},       {"grid", 12},        {"merge", 15},           {"subdivide", 100},
    {"subdivideLinear", 101}, {"ignored", 102}, {"smooth", 103},      {"deform", 104},
};
constexpr NamedCode kKinds[] = {{"none", 0},    {"rect", 1}, {"scene", 2}, {"clear", 3},
                                {"capture", 4}, {"echo", 5}, {"distort", 6}};
constexpr NamedCode kBlends[] = {
    {"zero", 0},      {"one", 1},       {"srcColor", 2},         {"oneMinusSrcColor", 3},
    {"srcAlpha", 4},  {"oneMinusSrcAlpha", 5}, {"dstAlpha", 6},  {"oneMinusDstAlpha", 7},
    {"dstColor", 8},  {"oneMinusDstColor", 9}, {"srcAlphaSaturate", 10},
};
// Code 5 has no word here, so Name(5) returns null.
constexpr NamedCode kEffects[] = {{"wobble", 0}, {"pull", 1},  {"lens", 2},  {"jitter", 3},
                                  {"tiles", 4},  {"twirl", 6}, {"ripple", 7}};
constexpr NamedCode kFonts[] = {{"Arial", 0},  {"Courier New", 1}, {"Fixedsys", 2},        {"Impact", 3},
                                {"Symbol", 4}, {"Tahoma", 5},      {"Times New Roman", 6}, {"Verdana", 7}};
constexpr NamedCode kLights[] = {{"directional", 0}, {"point", 1}, {"spot", 2}};
constexpr NamedCode kModes[] = {{"move", 0}, {"scale", 1}, {"rotate", 2}};
constexpr NamedCode kChannels[] = {{"red", 0}, {"green", 1}, {"blue", 2}, {"mean", 3}};

// N is deduced from the array, so a new entry is counted without a second place to update.
template <size_t N>
constexpr NameTable Table(const NamedCode (&entries)[N], const char* what) {
  return {entries, static_cast<int>(N), what};
}

}  // namespace

// The match is exact and case-sensitive: "Cube" finds nothing.
std::optional<int> NameTable::Code(std::string_view name) const {
  for (int i = 0; i < count; ++i)
    if (name == entries[i].name) return entries[i].code;
  return std::nullopt;
}

const char* NameTable::Name(int code) const {
  for (int i = 0; i < count; ++i)
    if (entries[i].code == code) return entries[i].name;
  return nullptr;
}

std::string NameTable::List() const {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += entries[i].name;
  }
  return text;
}

// The extern declarations in the header give these const objects external linkage; without them
// they would be local to this file.
const NameTable kObjectTypeNames = Table(kTypes, "object type");
const NameTable kTimelineKindNames = Table(kKinds, "timeline kind");
const NameTable kBlendNames = Table(kBlends, "blend factor");
const NameTable kEffectNames = Table(kEffects, "distortion effect");
const NameTable kFontNames = Table(kFonts, "font");
const NameTable kLightTypeNames = Table(kLights, "light type");
const NameTable kDeformModeNames = Table(kModes, "deformation mode");
const NameTable kChannelNames = Table(kChannels, "map channel");

}  // namespace vantoris
