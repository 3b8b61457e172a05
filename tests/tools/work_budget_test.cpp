// Productions and scores that are valid in every field but ask for far too much work: each is
// refused before the work starts, by every tool that would do it, with what costs and how much.
// The inputs are generated here; the show's own content is far inside every budget.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "authoring/work_budget.h"
#include "data/embedded.h"
#include "loader/production_format.h"
#include "support/production_fixtures.h"
#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

// 127 pages of 127 cells operations of 255 points each: minutes of painting from 145 KB.
ProductionRecords ManyCells() {
  ProductionRecords p;
  for (int i = 0; i < 127; ++i) {
    TexturePageRecord page;
    page.id = static_cast<uint8_t>(i);
    for (int k = 0; k < 127; ++k) page.ops.push_back(test::Op({kOpCells, 0, 0, 255, 10, 0, 0, 0, 7}));
    p.pages.push_back(page);
  }
  return p;
}

// The largest sphere, worked over by a modifier `passes` times.
ProductionRecords ModifiedSphere(int modifier, uint8_t passes) {
  ProductionRecords p;
  SceneRecord scene;
  ObjectRecord sphere = test::Object(kTypeSphere, 1);
  sphere.params = {255, 255, 0};
  scene.objects = {sphere, test::Modifier(modifier, 2, {1}, passes)};
  p.scenes = {scene};
  return p;
}

// `count` timeline entries of one kind, all drawn at the same time.
ProductionRecords Overlapping(int count, uint8_t kind, uint8_t echoes = 0) {
  ProductionRecords p;
  for (int i = 0; i < count; ++i) {
    TimelineRecord e = test::Entry(kind, 0, 500);
    e.echoCount = echoes;
    e.echoSpread = 1;
    p.timeline.push_back(e);
  }
  return p;
}

struct OversizedProduction {
  const char* name;
  std::function<ProductionRecords()> make;
  const char* says;
};

const OversizedProduction kOversized[] = {
    {"cells", ManyCells, "painting the texture pages up to here takes 40,035 layer passes"},
    {"smoothing", [] { return ModifiedSphere(kTypeSmooth, 127); }, "face operations"},
    {"subdivision", [] { return ModifiedSphere(kTypeSubdivide, 8); }, "face operations"},
    {"entries", [] { return Overlapping(20001, 1); }, "401 layers are drawn in every frame"},
    {"echoes", [] { return Overlapping(2, 5, 255); }, "510 layers are drawn in every frame"},
};

class WorkBudgetTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("work-budget"); }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST_F(WorkBudgetTest, OversizedProductionsAreRefusedByEveryToolBeforeTheWork) {
  for (const OversizedProduction& c : kOversized) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> blob = test::Blob(c.make());
    const std::string file = std::string(c.name) + ".bin";
    std::ofstream(dir_ + "/" + file, std::ios::binary)
        .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    const test::ToolRun check = test::RunTool(dir_, "check " + file);
    EXPECT_EQ(check.status, 1);
    EXPECT_NE(check.out.find(c.says), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("at most"), std::string::npos) << check.out;
    const test::ToolRun frames = test::RunTool(dir_, "frames --size 64x48 --at 0 --production " + file + " --out pictures");
    EXPECT_EQ(frames.status, 1);
    EXPECT_NE(frames.err.find(c.says), std::string::npos) << frames.err;
    EXPECT_FALSE(fs::exists(dir_ + "/pictures")) << "the folder it made stays after the refusal";
    const test::ToolRun obj = test::RunTool(dir_, "obj " + file + " --out out.obj");
    EXPECT_EQ(obj.status, 1);
    EXPECT_FALSE(fs::exists(dir_ + "/out.obj"));
  }
}

// Just inside each budget is accepted, so the budgets are where they are stated.
TEST_F(WorkBudgetTest, TheBudgetsAreWhereTheyAreStated) {
  const WorkBudget budget;
  ProductionRecords cells;
  TexturePageRecord page;
  for (int k = 0; k < 100; ++k) page.ops.push_back(test::Op({kOpCells, 0, 0, 200, 10, 0, 0, 0, 7}));
  cells.pages.push_back(page);
  EXPECT_EQ(EstimateWorkCosts(cells).paintingPasses, 20000);
  EXPECT_TRUE(CheckWorkBudget(cells).empty());
  const ProductionRecords layers = Overlapping(static_cast<int>(budget.layersPerFrame), 1);
  EXPECT_EQ(EstimateWorkCosts(layers).layersPerFrame, budget.layersPerFrame);
  EXPECT_TRUE(CheckWorkBudget(layers).empty());
  // Entries one after another are never drawn together, however many there are.
  ProductionRecords sequence;
  for (int i = 0; i < 1000; ++i) sequence.timeline.push_back(test::Entry(1, static_cast<uint16_t>(i), static_cast<uint16_t>(i)));
  EXPECT_EQ(EstimateWorkCosts(sequence).layersPerFrame, 1);
}

// The show's own production uses a small share of every budget.
TEST_F(WorkBudgetTest, TheShowIsFarInside) {
  ProductionRecords records;
  ProductionError error;
  ASSERT_TRUE(DecodeProduction(productionData.data, productionData.size, records, &error)) << error.ToString();
  const WorkCosts costs = EstimateWorkCosts(records);
  const WorkBudget budget;
  EXPECT_LT(costs.paintingPasses * 20, budget.paintingPasses);
  EXPECT_LT(costs.meshFaceOperations * 20, budget.meshFaceOperations);
  EXPECT_LT(costs.layersPerFrame * 20, budget.layersPerFrame);
}

// Every sample of this score is valid alone; together they are far more than a module may hold.
TEST_F(WorkBudgetTest, AScoreWhoseSamplesTogetherOutgrowAModuleIsRefusedBeforeSynthesis) {
  std::ostringstream score;
  score << "module \"big\"\nchannels 1\n";
  for (int i = 1; i <= 128; ++i) {
    score << "instrument " << std::hex << (i < 16 ? "0" : "") << i << std::dec << " \"i\"\n";
    for (int s = 0; s < 16; ++s) score << "  sample \"s\"\n    osc saw\n    rate 96000\n    length 20000\n";
  }
  score << "pattern p rows 1\n00 | C-4 01 .. ...\norder p\n";
  std::ofstream(dir_ + "/big.score") << score.str();
  const test::ToolRun run = test::RunTool(dir_, "compose big.score -o big.xm");
  EXPECT_EQ(run.status, 1);
  // The 18th sample is the first past 64 MiB (3,840,000 bytes each).
  EXPECT_NE(run.err.find("big.score:"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("the samples up to this one hold 69120000 bytes of sample data (this one 3840000); a module "
                         "may be at most 64 MiB"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(test::Lines(run.err), 1) << run.err;
  EXPECT_FALSE(fs::exists(dir_ + "/big.xm"));
}

}  // namespace
}  // namespace vantoris
