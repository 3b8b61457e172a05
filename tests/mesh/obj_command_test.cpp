/*
 * Runs the tool's obj command through the shell and judges it by exit status, stderr text and the
 * OBJ file it leaves. The fixture writes a binary production into a temporary directory, Run
 * executes the tool and replaces errors, and test::ReadObj parses the result. Cases within a test
 * share an output path, so a file read after a loop comes from its last successful run.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "loader/load_production.h"
#include "obj_reader.h"
#include "support/production_fixtures.h"
#include "support/test_paths.h"

namespace vantoris {
namespace {

// Scene 3: a cube moved 2 along x, a sphere subdivided once linearly, the modifier itself (no
// mesh). Scene 4: an icosahedron that reuses object id 1.
ProductionRecords MeshProduction() {
  ProductionRecords p;
  p.realSize = 4;
  SceneRecord first;
  first.id = 3;
  ObjectRecord cube = test::Object(kTypeCube, 1);
  // Three rows of four with the translation in each row's last entry, so a corner at x = -0.5
  // lands at 1.5.
  cube.matrix = {1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0};
  ObjectRecord sphere = test::Object(kTypeSphere, 2);
  sphere.params = {12, 12, 0};
  first.objects = {cube, sphere, test::Modifier(kTypeSubdivideLinear, 5, {2})};
  SceneRecord second;
  second.id = 4;
  second.objects = {test::Object(kTypeIcosahedron, 1)};
  p.scenes = {first, second};
  return p;
}

class ObjCommand : public testing::Test {
 protected:
  ObjCommand() {
    const std::vector<uint8_t> blob = test::Blob(MeshProduction());
    std::ofstream(production, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                      static_cast<std::streamsize>(blob.size()));
  }
  ~ObjCommand() override { std::filesystem::remove_all(dir); }

  // Runs the tool; returns its exit status and keeps what it printed on stderr.
  int Run(const std::string& arguments) {
    // The shell splits the unquoted arguments at spaces, which lets one string carry several
    // options. The redirection empties stderr.txt at the start of each run, so errors never mixes
    // two runs.
    const std::string command = test::ToolPath() + " obj " + arguments + " 2>" + dir + "/stderr.txt";
    const int status = std::system(command.c_str());
    std::ifstream in(dir + "/stderr.txt");
    errors.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // std::system gives a wait status, not an exit code; a run that did not exit normally becomes
    // -1, which matches none of the expected statuses.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string dir = test::MakeTempDir("obj-command");
  std::string production = dir + "/production.bin";
  std::string out = dir + "/meshes.obj";
  std::string errors;
};

TEST_F(ObjCommand, WritesEveryFinishedMesh) {
  ASSERT_EQ(Run(production + " --out " + out), 0) << errors;
  const test::ObjFile obj = test::ReadObj(out);
  ASSERT_EQ(obj.problem, "");
  EXPECT_EQ(obj.objects, (std::vector<std::string>{"scene3_object1", "scene3_object2", "scene4_object1"}));
  // A linear pass adds one vertex per edge: the sphere's 240 triangles share 240 * 3 / 2 = 360
  // edges, giving 122 + 360 = 482.
  EXPECT_EQ(obj.positions.size(), 14u + (122u + 360u) + 12u);
  EXPECT_EQ(obj.faces.size(), 24u + 960u + 20u);
  EXPECT_FLOAT_EQ(obj.positions[0][0], -0.5f);  // object space
}

TEST_F(ObjCommand, SelectsBySceneAndObjectAndPlacesInTheScene) {
  struct Case {
    const char* options;
    std::vector<std::string> objects;
  } cases[] = {
      {"--scene 4", {"scene4_object1"}},
      {"--object 1", {"scene3_object1", "scene4_object1"}},
      {"--scene 3 --object 1 --world", {"scene3_object1"}},
  };
  // The --world case has to stay last, since the position check after the loop reads the file it
  // leaves.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Run(production + " " + c.options + " --out " + out), 0) << errors;
    const test::ObjFile obj = test::ReadObj(out);
    ASSERT_EQ(obj.problem, "");
    EXPECT_EQ(obj.objects, c.objects);
  }
  EXPECT_FLOAT_EQ(test::ReadObj(out).positions[0][0], 1.5f);  // the last case: moved by its matrix
}

// In a YAML source, scenes and objects are taken by name as well as by id.
TEST_F(ObjCommand, SelectsByTheSourcesNames) {
  const std::string source = dir + "/show.yaml";
  std::ofstream(source) << "scenes:\n  - name: stage\n    objects:\n      - {name: crystal, type: cube}\n"
                           "      - {name: ball, type: sphere}\n  - name: back\n    objects:\n"
                           "      - {name: ball, type: sphere, id: 7}\n";
  struct Case {
    const char* options;
    std::vector<std::string> objects;
  } cases[] = {
      {"--scene stage", {"scene0_object0", "scene0_object1"}},
      {"--scene stage --object crystal", {"scene0_object0"}},
      {"--object crystal", {"scene0_object0"}},
      {"--scene back --object ball", {"scene1_object7"}},
      {"--scene 1 --object ball", {"scene1_object7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Run(source + " " + c.options + " --out " + out), 0) << errors;
    EXPECT_EQ(test::ReadObj(out).objects, c.objects);
  }
  // A bare ball stands in both scenes and is refused, whereas a numeric id such as --object 1
  // picks its object in each scene that has it.
  for (const char* bad : {"--object ball", "--scene stage --object nowhere", "--scene nowhere"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(Run(source + " " + std::string(bad) + " --out " + dir + "/none.obj"), 1);
    // The good cases have already written to out, so the failing runs get a path of their own.
    EXPECT_FALSE(std::filesystem::exists(dir + "/none.obj"));
  }
  // errors holds the last run's text, so the unknown scene has to stay last in the list.
  EXPECT_NE(errors.find("no scene is named 'nowhere'"), std::string::npos) << errors;
}

// Bad input gets one line on stderr, a non-zero status and no output file.
TEST_F(ObjCommand, RefusesBadInputWithOneLine) {
  std::vector<uint8_t> blob = test::Blob(MeshProduction());
  blob.resize(blob.size() / 2);
  const std::string truncated = dir + "/truncated.bin";
  std::ofstream(truncated, std::ios::binary).write(reinterpret_cast<const char*>(blob.data()),
                                                   static_cast<std::streamsize>(blob.size()));
  // Status 2 marks a command line that cannot be accepted, such as an unknown option or no --out;
  // 1 marks a well-formed request that fails on its files or finds no such scene.
  struct Case {
    std::string arguments;
    int status;
  } cases[] = {
      {dir + "/missing.bin --out " + out, 1},
      {truncated + " --out " + out, 1},
      {production + " --scene 9 --out " + out, 1},
      {production + " --scene x --out " + out, 2},
      {production + " --bogus --out " + out, 2},
      {production, 2},
      {production + " --out " + dir + "/no/such/dir.obj", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Run(c.arguments), c.status);
    EXPECT_FALSE(errors.empty());
    // The first newline must be the last character, so exactly one line was printed. On empty text
    // both sides would wrap to the same value and agree, hence the separate check for emptiness.
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Whatever the build embeds, the default writes one group per object that has a mesh.
TEST_F(ObjCommand, ReadsTheEmbeddedProductionByDefault) {
  Production embedded;
  LoadOptions options;
  options.uploadTextures = false;
  std::string error;
  ASSERT_TRUE(LoadProductionData(embedded, productionData.data, productionData.size, options, &error)) << error;
  size_t withMesh = 0;
  for (const Scene* scene = embedded.scenes; scene != nullptr; scene = scene->next) {
    for (int i = 0; i < scene->objectCount; ++i) withMesh += scene->objects[i].vertexCount > 0 ? 1 : 0;
  }
  ASSERT_EQ(Run("--out " + out), 0) << errors;
  const test::ObjFile obj = test::ReadObj(out);
  ASSERT_EQ(obj.problem, "");
  EXPECT_EQ(obj.objects.size(), withMesh);
}

}  // namespace
}  // namespace vantoris
