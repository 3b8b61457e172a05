// Faults in a production source: each reported once, with its line, column and what is wrong,
// and nothing produced.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "authoring/production_compiler.h"
#include "authoring/yaml_faults.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// Compiles small broken YAML sources held as string literals and compares the diagnostics with
// expected places and wording. Each table row runs as its own test through the parameterized
// fixture, which looks at the first error alone. The separate tests after it cover what one row
// cannot show: the number and order of diagnostics, and warnings that leave the blob in place. The
// last test turns the question round and feeds well-formed text to the YAML fault scan, which must
// stay quiet. The tests share no mutable state, so they can run in any order.
struct ErrorCase {
  const char* name;
  const char* source;
  const char* expected;  // "line:column: message" of the first error
};

// Warnings are passed over, so one listed ahead of the error does not hide it. Place and message
// are joined as in the table, for example "1:11: realSize 5 is outside 1 to 4". When there is no
// error the fixed text comes back, and the failed comparison then shows that plainly.
std::string FirstError(const CompiledProduction& out) {
  for (const SourceDiagnostic& d : out.diagnostics)
    if (d.severity == SourceDiagnostic::kError)
      return std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
  return "(no error)";
}

// Adds no members: it exists to give TEST_P a suite name and the ErrorCase parameter.
class SourceErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SourceErrors, NamesThePlaceAndTheFault) {
  CompiledProduction out;
  // The options stay at their defaults, so no music clock is supplied. The MusicWithoutModule row
  // depends on that: its "4:0" start has nothing to resolve it.
  EXPECT_FALSE(CompileProductionSource(GetParam().source, {}, out));
  // The whole string must match, so rewording a message means editing its rows. A new object type
  // or timeline kind name in the compiler's "one of" lists changes two rows each.
  EXPECT_EQ(FirstError(out), GetParam().expected);
  // A failed compile must leave no bytes behind, so a caller cannot pick up a partial production.
  EXPECT_TRUE(out.blob.empty());
}

// Lines and columns count from 1. In "      - {type: cube, colour: ..." the brace is column 9,
// type starts at 10, its value at 16 and colour at 22. Thus an unknown or duplicate key is
// reported at the key, a bad value at the value (3:16 for 'cubee'), and a missing key at the start
// of the map that lacks it (3:9 for the light without a type). With two brackets left open, as in
// YamlSyntax, the inner one is named. Keep the \n escapes and leading spaces exact when editing a
// source, since the expected place depends on them.
const ErrorCase kCases[] = {
    {"UnknownTypeBeforeWhatFollows",
     "scenes:\n  - objects:\n      - {type: box, segments: 8, position: [0, 1, 0]}\n",
     "3:16: unknown object type 'box' (one of cube, sphere, dodecahedron, cylinder, cone, icosahedron, arc, sweep, "
     "line, grid, merge, subdivide, subdivideLinear, ignored, smooth, deform, or a number 0 to 255)"},
    {"UnknownKindBeforeWhatFollows", "timeline:\n  - {kind: flash, rect: [0, 0, 9, 9], start: 0, duration: 10}\n",
     "2:12: unknown timeline kind 'flash' (one of none, rect, scene, clear, capture, echo, distort, or a number 0 to "
     "255)"},
    {"YamlSyntax", "pages: [\n  {id: 1\n", "2:3: the '{' opened here is never closed (a '}' is missing)"},
    {"YamlBraceMissingMidway",
     "scenes:\n  - name: a\n    objects:\n      - {type: cube, position: [1, 2, 3]\n      - {type: cube}\n\ntimeline: []\n",
     "4:9: the '{' opened here is never closed (a '}' is missing)"},
    {"YamlWrongCloser", "pages: [{id: 1]\n", "1:15: ']' closes the '{' opened at line 1 column 9; a '}' is missing before it"},
    {"YamlTab", "scenes:\n  - name: a\n\tobjects: []\n", "3:1: a tab in the indentation; YAML indents with spaces only"},
    {"YamlIndentMatchingNoLevel", "scenes:\n  - name: a\n    objects:\n      - {type: cube}\n   - name: b\n",
     "5:4: this line is indented by 3 spaces, which matches no level of the lines above it (0, 2); indent it like the "
     "key or '-' it belongs with"},
    {"YamlIndentedUnderAGivenValue", "scenes:\n  - name: a\n     objects: []\n",
     "3:6: this line is indented deeper than line 2, whose key already has its value; indent it like that key, or "
     "leave that value out"},
    {"YamlQuoteNeverClosed", "pages:\n  - name: p\n    ops:\n      - text: {text: \"hi}\n",
     "4:22: the quoted text opened here is never closed (a \" is missing)"},
    {"UnknownTopKey", "realSize: 2\nscene: []\n", "2:1: unknown key 'scene' in the production"},
    {"DuplicateTopKey", "realSize: 2\nrealSize: 3\n",
     "2:1: duplicate key 'realSize' in the production (first at line 1); only one value can hold"},
    {"DuplicateObjectKey", "scenes:\n  - objects:\n      - {type: cube, type: sphere}\n",
     "3:22: duplicate key 'type' in an object (first at line 3); only one value can hold"},
    {"RealSizeRange", "realSize: 5\n", "1:11: realSize 5 is outside 1 to 4"},
    {"UnknownObjectKey", "scenes:\n  - objects:\n      - {type: cube, colour: [1, 2, 3]}\n",
     "3:22: unknown key 'colour' in an object"},
    {"KeyOfAnotherType", "scenes:\n  - objects:\n      - {type: cube, rings: 4}\n",
     "3:22: unknown key 'rings' in an object"},
    {"UnknownType", "scenes:\n  - objects:\n      - {type: cubee}\n",
     "3:16: unknown object type 'cubee' (one of cube, sphere, dodecahedron, cylinder, cone, icosahedron, arc, sweep, "
     "line, grid, merge, subdivide, subdivideLinear, ignored, smooth, deform, or a number 0 to 255)"},
    {"ParameterRange", "scenes:\n  - objects:\n      - {type: sphere, rings: 300}\n",
     "3:31: rings 300 is outside 0 to 255"},
    {"MissingName", "scenes:\n  - objects:\n      - {type: cube, texture: marble}\n",
     "3:31: no texture is named 'marble'"},
    {"DuplicateName", "pages:\n  - name: a\n  - name: a\n", "3:11: the page name 'a' is already used at line 2"},
    {"SceneIdLimit", "scenes:\n  - id: 50\n", "2:9: scene id 50 is outside 0 to 49"},
    {"FractionRange", "scenes:\n  - objects:\n      - {type: cube, color: [1.5, 0, 0]}\n",
     "3:30: color component 1.5 is outside 0.0 to 1.0"},
    {"ColorLength", "scenes:\n  - objects:\n      - {type: cube, color: [1, 2]}\n",
     "3:29: color must be a list of 3 components (0 to 255, or 0.0 to 1.0) or \"#rrggbb\""},
    {"BadHexColor", "scenes:\n  - fog: {color: \"#12345g\"}\n", "2:18: fog color '#12345g' is not #rrggbb"},
    {"MusicWithoutModule", "timeline:\n  - {kind: clear, start: \"4:0\", end: 100}\n",
     "2:26: start '4:0' is a musical position, which needs a module (--module)"},
    {"MissingEnd", "timeline:\n  - {kind: clear, start: 0}\n", "2:5: a timeline entry has an end or a duration"},
    {"EndTooEarly", "timeline:\n  - {kind: clear, start: 0, end: 5}\n", "2:34: end 5 ms is outside 10 to 655360"},
    {"UnknownKind", "timeline:\n  - {kind: movie, start: 0, end: 10}\n",
     "2:12: unknown timeline kind 'movie' (one of none, rect, scene, clear, capture, echo, distort, or a number 0 to "
     "255)"},
    {"FieldOfAnotherKind", "timeline:\n  - {kind: clear, start: 0, end: 10, slot: 2}\n",
     "2:38: unknown key 'slot' in a timeline entry"},
    {"CaptureSlotFromTheChecker", "timeline:\n  - {kind: capture, start: 0, end: 10, slot: 25}\n",
     "2:5: capture entry of slot 25 starting 0: capture slot 25 is not below 20"},
    {"AnimOnAnArc", "scenes:\n  - objects:\n      - {type: arc, anim: {0: []}}\n    animSets: [{id: 0}]\n",
     "3:27: objects of this type are not animated (arcs, lines and modifiers carry no tracks)"},
    {"UnknownSet", "scenes:\n  - objects:\n      - {type: cube, anim: {walk: []}}\n",
     "3:29: no animation set is named 'walk'"},
    {"MaskMissesAChange",
     "scenes:\n  - cameras:\n      - keys:\n          - {time: 0}\n          - {time: 5, fov: 30, mask: 4}\n",
     "5:38: the mask leaves out a value that changes at this key"},
    {"TextBeyondLatin1", "pages:\n  - ops:\n      - text: {text: \"\xe2\x82\xac\"}\n",
     "3:22: the text holds a character beyond the 8-bit character set (code points 0 to 255)"},
    {"LightWithoutType", "scenes:\n  - lights:\n      - {diffuse: [1, 1, 1]}\n",
     "3:9: a light has a type: directional, point or spot"},
    {"SweepNeedsPath", "scenes:\n  - objects:\n      - {type: sweep, profile: 1}\n",
     "3:9: a sweep names its path object (path:)"},
    {"EmptySource", "", "1:1: the source is empty"},
};

// The lambda turns the row's name into the test's suffix, as in
// Table/SourceErrors.NamesThePlaceAndTheFault/YamlTab. GoogleTest accepts only letters, digits and
// underscores there, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(Table, SourceErrors, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// Every fault is reported, not just the first, in source order.
TEST(SourceErrorsAll, ReportsEveryFaultInSourceOrder) {
  CompiledProduction out;
  EXPECT_FALSE(CompileProductionSource("scenes:\n  - objects:\n      - {type: cube, colour: 1}\n      - {type: foo}\n"
                                       "timeline:\n  - {kind: clear, start: x, end: 10}\n",
                                       {}, out));
  // No filter on severity here: comparing the full list also fails on an extra warning, a repeated
  // report or a changed order.
  std::vector<int> lines;
  for (const SourceDiagnostic& d : out.diagnostics) lines.push_back(d.line);
  EXPECT_EQ(lines, (std::vector<int>{3, 4, 6}));
}

// Warnings from the checker are named at the record's place, by the source's names, and do not
// stop the blob.
TEST(SourceErrorsAll, CheckerWarningsPointAtTheirRecord) {
  CompiledProduction out;
  ASSERT_TRUE(CompileProductionSource(
      "scenes:\n  - name: stage\n    objects:\n      - {type: cube}\n      - {name: crystal, type: cube, texture: 9}\n",
      {}, out));
  // Asserted rather than expected, because the lines below index the first diagnostic.
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].severity, SourceDiagnostic::kWarning);
  EXPECT_EQ(out.diagnostics[0].line, 5);
  EXPECT_EQ(out.diagnostics[0].message,
            "scene 'stage', object 'crystal': names texture 9, which does not exist; its faces stay untextured");
  EXPECT_FALSE(out.blob.empty());
}

// Text wider than its 256-pixel layer compiles, with a warning at its operation.
TEST(SourceErrorsAll, TextPastItsPageIsAWarningAtItsLine) {
  CompiledProduction out;
  // The text starts at x 22, which leaves 256 - 22 = 234 pixels for 17 characters, under 14 pixels
  // each on average, too little at height 52.
  ASSERT_TRUE(CompileProductionSource(
      "pages:\n  - ops:\n      - clear: {layer: 0}\n"
      "      - text: {layer: 0, font: Impact, height: 52, x: 22, y: 96, text: \"vANTORIS vANTORIS\"}\n",
      {}, out));
  ASSERT_EQ(out.diagnostics.size(), 1u);
  EXPECT_EQ(out.diagnostics[0].severity, SourceDiagnostic::kWarning);
  EXPECT_EQ(out.diagnostics[0].line, 4);
  // Matches a part of the message, so the wording around it may change without failing this test.
  EXPECT_NE(out.diagnostics[0].message.find("its text runs off the 256-pixel page layer"), std::string::npos)
      << out.diagnostics[0].message;
}

// An unknown type or kind is the one fault told: nothing that follows from it is added.
TEST(SourceErrorsAll, AnUnknownTypeOrKindIsTheOnlyMessage) {
  // Which keys are valid depends on the type or kind: slot, for one, is refused in a clear entry.
  // With the type unknown, complaints about segments or slot would be noise, so the count must be
  // one. The table rows with similar sources check the wording, but look no further than the first
  // error.
  for (const char* source : {"scenes:\n  - objects:\n      - {type: box, segments: 8, position: [0, 1, 0]}\n",
                             "timeline:\n  - {kind: flash, rect: [0, 0, 9, 9], slot: 2, start: 0, duration: 10}\n"}) {
    CompiledProduction out;
    EXPECT_FALSE(CompileProductionSource(source, {}, out));
    EXPECT_EQ(out.diagnostics.size(), 1u) << source;
  }
}

// The scan that words YAML faults finds none in well-formed sources with flows across lines,
// quotes inside plain text and block text: the project's own show among them.
TEST(YamlFaultScan, FindsNothingInWellFormedSources) {
  // Read from the source tree when the test runs, so the tree must be present at that path. A
  // stream that failed to open would leave the text empty, hence the assert before the scan.
  std::ifstream file(test::SourceDir() + "/src/data/show.yaml");
  ASSERT_TRUE(file) << "the show's source is missing";
  std::stringstream show;
  show << file.rdbuf();
  // Each source holds something a simple scan could take for a fault: a flow closed on a later
  // line, an apostrophe or brackets inside plain text, a # or doubled quote inside quotes,
  // unbalanced brackets in block text, a list level with its key, a quote in a comment. The last
  // one continues a plain value on a deeper line, which is valid, unlike the deeper key in the
  // YamlIndentedUnderAGivenValue row.
  const char* const sources[] = {
      "a: [1,\n   2]\nb: {c: 1,\n    d: 2}\n",
      "text: it's a [plain] {text}\nnext: 'it''s quoted # not a comment'\n",
      "notes: |\n  free text: [ { '\n   indented oddly\nafter: 1\n",
      "list:\n- a\n- b   # a comment with a ' quote\nmap:\n  k: \"a \\\" quote\"\n",
      "text: a plain text\n  running over lines\nnext:\n  - a: 1\n    b: 2\n  - {c: 3,\n     d: 4}\n",
  };
  EXPECT_EQ(FindYamlFault(show.str()).has_value(), false);
  for (const char* source : sources) {
    const std::optional<YamlFault> fault = FindYamlFault(source);
    // The streamed part is evaluated only when the expectation fails, which is when fault holds a
    // value, so dereferencing it there is valid.
    EXPECT_FALSE(fault.has_value()) << source << " -> " << fault->line << ":" << fault->column << ": " << fault->message;
  }
}

}  // namespace
}  // namespace vantoris
