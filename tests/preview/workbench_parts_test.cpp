// The workbench's parts that need no window: where a click on the strip lands in the music, how
// columns and clock values map onto each other, which entry a source line names, the --keys
// commands, and what mute and solo leave in the timeline.
#include <gtest/gtest.h>

#include "data/embedded.h"
#include "preview/entry_filter.h"
#include "preview/entry_names.h"
#include "preview/timeline_strip.h"
#include "preview/workbench_commands.h"

namespace vantoris::preview {
namespace {

// Expected times are asked of the clock built from the embedded module, so the cases speak in
// orders, rows and ticks and hold no milliseconds of their own.
class StripSnapTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // Build fills the clock along with the map, so it has to succeed before At is called.
    ASSERT_TRUE(map.Build(musicModule.data, musicModule.size, 100000, &clock, &error)) << error;
  }
  // A position the clock can't place becomes -1.
  int At(int order, int row, int tick = 0) { return clock.TimeAt({order, row, tick}, nullptr).value_or(-1); }

  MusicMap map;
  MusicClock clock;
};

TEST_F(StripSnapTest, AClickLandsOnTheMostMusicalRowInItsColumn) {
  struct Case {
    const char* what;
    int fromMs, toMs, expectedMs;
  };
  // An order start outranks a bar, a bar a beat, and a beat a plain row; equals go to the
  // earliest. Rows 13 to 21 hold the beat 20 as well as the bar 16, and 16 wins. Ranges one
  // millisecond wide that start at tick 1 or 3 hold no row start, so they go to the nearer
  // neighbour.
  const Case cases[] = {
      {"an order start beats the rows around it", At(3, 62), At(4, 2), At(4, 0)},
      {"a bar beats beats", At(4, 13), At(4, 21), At(4, 16)},
      {"a beat beats rows", At(4, 3), At(4, 6), At(4, 4)},
      {"the first of equal rows", At(4, 1), At(4, 3), At(4, 1)},
      {"no row start inside: the nearer one (before)", At(4, 1, 1), At(4, 1, 1) + 1, At(4, 1)},
      {"no row start inside: the nearer one (after)", At(4, 1, 3), At(4, 1, 3) + 1, At(4, 2)},
      {"a range that starts on a row holds it", At(5, 0), At(5, 0) + 1, At(5, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(SnapToMusic(map, c.fromMs, c.toMs), c.expectedMs) << c.what;
}

TEST(StripLayoutTest, ColumnsAndClockValuesMapOntoEachOther) {
  // The sizes cover both directions: 89290 ms over 640 columns is about 139.5 ms each, so borders
  // need rounding, while 1000 ms over 1024 columns leaves some columns without any millisecond.
  for (auto [width, length] : {std::pair{640, 89290}, {333, 89290}, {1024, 1000}, {100, 60210}}) {
    StripLayout layout;
    layout.Set(width, 480, 4, length, 0);
    EXPECT_EQ(layout.MsAtColumn(0), 0);
    EXPECT_EQ(layout.MsAtColumn(width), length);
    for (int x = 0; x < width; ++x) {
      const int first = layout.MsAtColumn(x), next = layout.MsAtColumn(x + 1);
      if (next == first) continue;  // more columns than milliseconds: some hold none
      // A column owns the milliseconds from its own start up to the next column's start,
      // exclusive. Checking the first and the last of them catches a rounding mismatch between the
      // two directions.
      ASSERT_EQ(layout.ColumnOf(first), x) << width << " " << length;
      ASSERT_EQ(layout.ColumnOf(next - 1), x) << width << " " << length;
    }
  }
  StripLayout layout;
  // With a height of 480 and 26 kept free below, the strip ends at 454. It is six row heights tall
  // for four entry rows, so the top isn't the start of row 0, and the bottom line itself is
  // already outside.
  layout.Set(640, 480, 4, 89290, 26);
  EXPECT_EQ(layout.bottom(), 454);
  EXPECT_EQ(layout.top(), 454 - 6 * StripLayout::kRowHeight);
  EXPECT_EQ(layout.RowAt(layout.top()), -1);  // the ruler
  EXPECT_EQ(layout.RowAt(layout.RowTop(0)), 0);
  EXPECT_EQ(layout.RowAt(layout.bottom() - 1), 3);
  EXPECT_EQ(layout.RowAt(layout.bottom()), -1);
}

TEST(EntryNamesTest, ASourceLineNamesTheEntryWrittenThere) {
  SourceIndex index;
  index.timelineLines = {10, 12, 20};
  for (auto [line, entry] : {std::pair{9, -1}, {10, 0}, {11, 0}, {12, 1}, {19, 1}, {20, 2}, {27, 2}, {40, -1}})
    EXPECT_EQ(EntryByReference(line, index, 3), entry) << line;
  // Without lines (a blob) entries go by their number, from 1.
  const SourceIndex none;
  for (auto [number, entry] : {std::pair{0, -1}, {1, 0}, {3, 2}, {4, -1}})
    EXPECT_EQ(EntryByReference(number, none, 3), entry) << number;
  EXPECT_EQ(EntryPlace(1, "show.yaml", index), "show.yaml:12");
  EXPECT_EQ(EntryPlace(1, "show.yaml", none), "entry 2");
}

TEST(WorkbenchCommandsTest, LinesWithTheirWordsAndMistakesWithAReason) {
  // Positions may be order:row, order:row+tick or a plain clock value, and extra spaces around or
  // between words don't matter.
  for (const char* good : {"at 4:0", "at 12063", "loop 4:0 5:0", "mute 262", "solo 3", "unmute", "strip",
                           "inspect texture:stone", "  at   2:32+3 "}) {
    std::string why;
    EXPECT_TRUE(ParseWorkbenchCommand(good, &why)) << good << ": " << why;
  }
  // The reason pointer may be null when the caller doesn't want the text.
  const std::optional<WorkbenchCommand> loop = ParseWorkbenchCommand("loop 4:0 5:0", nullptr);
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->verb, "loop");
  EXPECT_EQ(loop->words, (std::vector<std::string>{"4:0", "5:0"}));
  // A known verb with the wrong number of words is answered with its own form, as "unmute 3"
  // shows, while an unknown verb gets the general message.
  for (auto [bad, reason] : {std::pair{"at", "is not at POSITION"}, {"loop 4:0", "is not loop FROM TO"},
                             {"unmute 3", "is not unmute"}, {"jump 4:0", "is not a key name or a command"}}) {
    std::string why;
    EXPECT_FALSE(ParseWorkbenchCommand(bad, &why)) << bad;
    EXPECT_NE(why.find(reason), std::string::npos) << why;
  }
}

// A production of plain entries, linked as the loader links them.
struct FilterFixture {
  // The vector takes its final size before any address is stored; growing it later would leave
  // next, head and tail dangling. The list must not be empty, because its first and last elements
  // are taken unconditionally.
  explicit FilterFixture(std::vector<std::pair<int, int>> kindsAndSlots) {
    entries.resize(kindsAndSlots.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      entries[i] = TimelineEntry{};
      entries[i].kind = kindsAndSlots[i].first;
      entries[i].textureId = kindsAndSlots[i].second;
      entries[i].next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    }
    production.timelineHead = &entries[0];
    production.timelineTail = &entries.back();
  }
  // The vector owns the entries and the production merely borrows them, so both ends are let go
  // before either is destroyed.
  ~FilterFixture() { production.timelineHead = production.timelineTail = nullptr; }

  // Entries are recognised by kind and texture slot, not by address, so the filter is free to hand
  // out copies. Each pair must be unique in a fixture, or one drawn entry would be listed twice.
  std::vector<int> Drawn(EntryFilter& filter) {
    std::vector<int> drawn;
    for (const TimelineEntry* e = filter.Head(production); e; e = e->next)
      for (size_t i = 0; i < entries.size(); ++i)
        if (e->kind == entries[i].kind && e->textureId == entries[i].textureId) drawn.push_back(static_cast<int>(i));
    return drawn;
  }

  std::vector<TimelineEntry> entries;
  Production production;
};

TEST(EntryFilterTest, MuteLeavesOutSoloKeepsWhatItReads) {
  // Entry 2 reads slot 2, captured by entry 1, and entry 4 reads slot 3, captured by entry 3.
  // Entries 0 and 5 depend on no capture.
  FilterFixture f({{kKindRectangle, 1}, {kKindCapture, 2}, {kKindDistortion, 2}, {kKindCapture, 3},
                   {kKindZoomEcho, 3}, {kKindSceneView, 0}});
  EntryFilter filter;
  filter.SetEntryCount(6);
  EXPECT_EQ(filter.Head(f.production), f.production.timelineHead) << "nothing muted: the production's own list";
  EXPECT_TRUE(filter.ToggleMute(0));
  EXPECT_EQ(f.Drawn(filter), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(filter.ToggleSolo(2));
  EXPECT_EQ(f.Drawn(filter), (std::vector<int>{1, 2})) << "a distortion with the capture it reads";
  // Soloing another entry replaces the earlier solo instead of adding to it: entries 1 and 2 drop
  // out.
  EXPECT_TRUE(filter.ToggleSolo(4));
  EXPECT_EQ(f.Drawn(filter), (std::vector<int>{3, 4}));
  EXPECT_TRUE(filter.ToggleSolo(5));
  EXPECT_EQ(f.Drawn(filter), (std::vector<int>{5}));
  // A second toggle of the soloed entry ends the solo, and false reports the new state. The mute
  // of entry 0 has survived all the solos, as the check after the reload shows.
  EXPECT_FALSE(filter.ToggleSolo(5));
  filter.SetEntryCount(6);  // a reload with as many entries keeps the mutes
  EXPECT_TRUE(filter.Muted(0));
  filter.SetEntryCount(7);  // and another timeline clears them
  EXPECT_FALSE(filter.Active());
}

}  // namespace
}  // namespace vantoris::preview
