// The words of the production source: names for object types, timeline kinds, blend factors,
// distortion effects, fonts, light types and deformation modes, each paired with the number the
// blob stores. The compiler reads either form; the dump prints the name when one exists.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantoris {

struct NamedCode {
  const char* name;
  int code;
};

struct NameTable {
  const NamedCode* entries;
  int count;
  const char* what;  // "object type", for messages

  std::optional<int> Code(std::string_view name) const;
  const char* Name(int code) const;  // null when the code has no name
  std::string List() const;          // "cube, sphere, ..." for messages
};

extern const NameTable kObjectTypeNames;
extern const NameTable kTimelineKindNames;
extern const NameTable kBlendNames;
extern const NameTable kEffectNames;
extern const NameTable kFontNames;
extern const NameTable kLightTypeNames;
extern const NameTable kDeformModeNames;
extern const NameTable kChannelNames;

}  // namespace vantoris
