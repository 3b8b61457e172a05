// The compiler's index of a source: the names it gave things, the ids they got and their lines,
// and each timeline entry's line, which tools use to name what they show.
#include <gtest/gtest.h>

#include "authoring/production_compiler.h"

namespace vantoris {
namespace {

TEST(SourceIndex, NamesIdsAndLinesOfWhatWasCompiled) {
  const char* source = R"(pages: [{name: a}, {name: b, id: 0}, {name: c}]
textures: [{name: t, page: c, layer: 2}, {name: u, page: 0, id: 9}]
scenes:
  - objects: [{name: x, type: cube, id: 1}, {name: y, type: cube, parent: x}, {type: merge, members: [y, x]}]
  - name: second
    objects: [{name: z, type: sphere}]
timeline:
  - {kind: scene, start: 0, end: 100, scene: second}
  # a comment between entries
  - {kind: rect, start: 0, end: 100,
     texture: u}
  - {kind: clear, start: 50, end: 60}
)";
  CompiledProduction out;
  ASSERT_TRUE(CompileProductionSource(source, {}, out));
  const SourceIndex& index = out.index;
  ASSERT_EQ(index.pages.size(), 3u);
  EXPECT_EQ(index.pages[0].name, "a");
  EXPECT_EQ(index.pages[0].id, 1);
  EXPECT_EQ(index.pages[1].id, 0);
  EXPECT_EQ(index.pages[2].id, 2);
  EXPECT_EQ(index.pages[0].line, 1);
  EXPECT_EQ(NameOfId(index.textures, 9), "u");
  EXPECT_EQ(NameOfId(index.textures, 7), "");
  ASSERT_NE(FindName(index.textures, "t"), nullptr);
  EXPECT_EQ(FindName(index.textures, "t")->line, 2);
  ASSERT_EQ(index.scenes.size(), 2u);
  EXPECT_EQ(index.scenes[0].scene.name, "");  // unnamed, but its place is known
  EXPECT_EQ(index.scenes[0].scene.line, 4);
  EXPECT_EQ(index.scenes[1].scene.name, "second");
  EXPECT_EQ(index.scenes[1].scene.id, 1);
  ASSERT_EQ(index.scenes[0].objects.size(), 2u);  // the merge has no name
  EXPECT_EQ(index.scenes[0].objects[0].name, "x");
  EXPECT_EQ(index.scenes[0].objects[0].id, 1);
  EXPECT_EQ(index.scenes[0].objects[1].id, 0);
  EXPECT_EQ(index.scenes[1].objects[0].name, "z");
  EXPECT_EQ(index.timelineLines, (std::vector<int>{8, 10, 12}));
}

}  // namespace
}  // namespace vantoris
