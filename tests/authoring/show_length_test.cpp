// The source's `show:` map: its times in ms, musical positions or the words `loop` and `end`, the
// end taken from the music's first pass when it is not given, the loop from the end; its faults;
// and a dump of the record compiling back to the same bytes, a UTF-8 title included.
#include <gtest/gtest.h>

#include <string>

#include "authoring/production_compiler.h"
#include "authoring/production_dump.h"
#include "loader/production_format.h"

namespace vantoris {
namespace {

CompiledProduction Compile(const std::string& text, const MusicClock* music) {
  CompileOptions options;
  options.music = music;
  CompiledProduction out;
  CompileProductionSource(text, options, out);
  return out;
}

std::string Errors(const CompiledProduction& c) {
  std::string text;
  for (const SourceDiagnostic& d : c.diagnostics) text += d.ToString("show.yaml") + "\n";
  return text;
}

TEST(ShowLengthTest, TimesDefaultsAndTheWordsLoopAndEnd) {
  MusicClock music;
  music.AddRow(4, 0, {7296});
  music.AddRow(8, 0, {14592});
  music.SetPassEnd(21888);
  const std::string entry = "timeline:\n  - {kind: clear, start: 0, end: loop}\n  - {kind: clear, start: loop, end: end}\n";
  const struct {
    const char* show;
    uint32_t loop, end;
  } cases[] = {
      {"show: {loop: 8000, end: 12000}\n", 8000, 12000},
      {"show: {loop: \"4:0\", end: \"8:0\"}\n", 7296, 14592},
      {"show: {end: 12000}\n", 12000, 12000},   // the timeline plays once
      {"show: {loop: 5000}\n", 5000, 21888},    // to the end of the music's first pass
      {"show: {title: \"Mine\"}\n", 21888, 21888},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.show);
    const CompiledProduction out = Compile(std::string(c.show) + entry, &music);
    ASSERT_FALSE(out.blob.empty()) << Errors(out);
    EXPECT_TRUE(out.records.hasShowRecord);
    EXPECT_EQ(out.records.loopMs, c.loop);
    EXPECT_EQ(out.records.endMs, c.end);
    // The entries end at the loop and at the end: the last 10 ms step before each.
    ASSERT_EQ(out.records.timeline.size(), 2u);
    EXPECT_EQ(out.records.timeline[0].end, c.loop / 10 - 1);
    EXPECT_EQ(out.records.timeline[1].start, c.loop / 10);
    EXPECT_EQ(out.records.timeline[1].end, c.end / 10 - 1);
  }
  // Without show: no record, and `loop` means the default loop.
  const CompiledProduction plain = Compile("timeline:\n  - {kind: clear, start: 0, end: loop}\n", &music);
  ASSERT_FALSE(plain.blob.empty()) << Errors(plain);
  EXPECT_FALSE(plain.records.hasShowRecord);
  EXPECT_EQ(plain.records.timeline[0].end, 6020);
}

TEST(ShowLengthTest, FaultsAreNamedAtTheirPlace) {
  const struct {
    const char* source;
    const char* says;
  } cases[] = {
      {"show: {loop: 8000}\n", "the show's end is needed"},
      {"show: {end: 0}\n", "must be after 0 ms"},
      {"show: {end: 1000, length: 3}\n", "length"},
      {"show: [1, 2]\n", "show"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const CompiledProduction out = Compile(c.source, nullptr);
    EXPECT_TRUE(out.blob.empty());
    const std::string errors = Errors(out);
    EXPECT_NE(errors.find("show.yaml:1:"), std::string::npos) << errors;
    EXPECT_NE(errors.find(c.says), std::string::npos) << errors;
  }
  const std::string longTitle = "show: {end: 1000, title: \"" + std::string(256, 'x') + "\"}\n";
  EXPECT_NE(Errors(Compile(longTitle, nullptr)).find("longer than 255 bytes"), std::string::npos);
}

TEST(ShowLengthTest, ADumpCompilesBackToTheSameRecord) {
  const CompiledProduction first =
      Compile("show: {title: \"Ünïcode \\\"quoted\\\" \\\\ show\", loop: 4321, end: 98765}\n", nullptr);
  ASSERT_FALSE(first.blob.empty()) << Errors(first);
  EXPECT_EQ(first.records.title, "Ünïcode \"quoted\" \\ show");
  ProductionRecords decoded;
  ASSERT_TRUE(DecodeProduction(first.blob.data(), first.blob.size(), decoded, nullptr));
  const std::string dumped = DumpProductionSource(decoded);
  const CompiledProduction again = Compile(dumped, nullptr);
  EXPECT_EQ(again.blob, first.blob) << dumped;
}

}  // namespace
}  // namespace vantoris
