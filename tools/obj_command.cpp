// vantoris-tool obj [PRODUCTION.bin] [--scene ID|NAME] [--object ID|NAME] [--world] --out FILE.obj
// Loads a production (the embedded one by default) exactly as the show does, meshes finished and
// modified, and writes them as Wavefront OBJ: one group per object, in object space, or in scene
// space with --world.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "data/embedded.h"
#include "loader/load_production.h"
#include "authoring/production_check.h"
#include "authoring/production_compiler.h"
#include "io/obj_writer.h"
#include "io/input_file.h"
#include "io/output_file.h"
#include "show_inputs.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "obj";

struct ObjOptions {
  std::string input;  // empty: the embedded production
  std::string module;  // the music that times a source's positions; empty: the embedded module
  std::string output;
  std::optional<int> sceneId, objectId;
  std::string sceneName, objectName;  // given by name: looked up in the YAML source
  bool world = false;
};

bool ParseId(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Returns 0 when the arguments are usable, else the exit status after printing why.
int ParseArguments(int argc, char** argv, ObjOptions& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) {
      options.output = argv[++i];
    } else if ((arg == "--scene" || arg == "--object") && hasValue) {
      const bool scene = arg == "--scene";
      int id = 0;
      const std::string value = argv[i + 1];
      // Scene ids are bytes, object ids 16-bit signed values; anything else not a number is a name.
      if (!value.empty() && !std::isdigit(static_cast<unsigned char>(value[0])) && value[0] != '-' && value[0] != '+') {
        (scene ? options.sceneName : options.objectName) = value;
        ++i;
        continue;
      }
      if (!(scene ? ParseId(argv[i + 1], 0, 255, id) : ParseId(argv[i + 1], -32768, 32767, id))) {
        return UsageError(kName, arg + " wants " + (scene ? "a scene id (0..255)" : "an object id (-32768..32767)") +
                                     ", not '" + argv[i + 1] + "'");
      }
      ++i;
      (scene ? options.sceneId : options.objectId) = id;
    } else if ((arg == "--module" || arg == "--score") && hasValue) {
      options.module = argv[++i];
    } else if (arg == "--world") {
      options.world = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return UsageError(kName, "unknown or incomplete option '" + arg + "'");
    } else if (options.input.empty()) {
      options.input = arg;
    } else {
      return UsageError(kName, "more than one production given");
    }
  }
  if (options.output.empty()) return UsageError(kName, "--out FILE.obj is required (- for standard output)");
  return 0;
}

// Names given for --scene and --object become the ids the source's compilation gives them.
// Returns 0, or the exit status after printing why not.
int ResolveNames(ObjOptions& options) {
  if (options.sceneName.empty() && options.objectName.empty()) return 0;
  std::vector<uint8_t> bytes;
  std::string error;
  if (options.input.empty() || !ReadInputFile(options.input, kSourceInput, &bytes, &error) ||
      KindOfFile(options.input, bytes) != FileKind::kSource)
    return UsageError(kName, "scenes and objects are named only in a YAML source; give their ids for a compiled production");
  CompiledProduction compiled;
  CompileProductionSource(std::string(bytes.begin(), bytes.end()), {}, compiled);
  if (!options.sceneName.empty()) {
    auto it = compiled.sceneIds.find(options.sceneName);
    if (it == compiled.sceneIds.end()) {
      Fail(kName, options.input + ": no scene is named '" + options.sceneName + "'");
      return kExitFailure;
    }
    options.sceneId = it->second;
  }
  if (!options.objectName.empty()) {
    std::optional<int> found, foundScene;
    for (const auto& [sceneId, objects] : compiled.objectIds) {
      if (options.sceneId && sceneId != *options.sceneId) continue;
      auto it = objects.find(options.objectName);
      if (it == objects.end()) continue;
      if (found) {
        Fail(kName, options.input + ": several scenes have an object named '" + options.objectName +
                        "'; name the scene too (--scene)");
        return kExitFailure;
      }
      found = it->second;
      foundScene = sceneId;
    }
    if (foundScene) options.sceneId = foundScene;
    if (!found) {
      Fail(kName, options.input + ": no object is named '" + options.objectName + "'" +
                      (options.sceneName.empty() ? "" : " in scene '" + options.sceneName + "'"));
      return kExitFailure;
    }
    options.objectId = *found;
  }
  return 0;
}

int RunObj(int argc, char** argv) {
  ObjOptions options;
  if (const int status = ParseArguments(argc, argv, options); status != 0) return status;

  const std::string source = options.input.empty() ? "the embedded production" : options.input;
  ProductionSource input;
  if (!options.input.empty()) {
    MusicInput music;
    if (!LoadMusicInput(kName, options.module, &music)) return kExitFailure;
    if (!LoadProductionInput(kName, options.input, music, &input)) return kExitFailure;
  } else {
    input.blob = productionData.data;
    input.size = productionData.size;
  }
  if (const int status = ResolveNames(options); status != 0) return status;
  const uint8_t* data = input.blob;
  const size_t size = input.size;

  // Meshes need the painted pages (the deformer reads them) but no OpenGL context.
  LoadOptions load;
  load.uploadTextures = false;
  Production production;
  std::string error;
  if (!LoadCheckedProduction(production, data, size, load, &error)) {
    return Fail(kName, source + ": " + error);
  }

  // Scenes are listed last-read first; write them in the order of the production.
  std::vector<const Scene*> scenes;
  for (const Scene* scene = production.scenes; scene != nullptr; scene = scene->next) scenes.push_back(scene);
  std::reverse(scenes.begin(), scenes.end());

  ObjWriter writer;
  writer.text = "# meshes of " + source + (options.world ? ", scene space\n" : ", object space\n");
  int written = 0;
  for (const Scene* scene : scenes) {
    if (options.sceneId && scene->id != *options.sceneId) continue;
    for (int i = 0; i < scene->objectCount; ++i) {
      const SceneObject& object = scene->objects[i];
      if (options.objectId && object.id != *options.objectId) continue;
      if (object.vertexCount == 0) continue;  // modifiers and types without a mesh
      AppendObjObject(writer, object, "scene" + std::to_string(scene->id) + "_object" + std::to_string(object.id),
                      options.world);
      ++written;
    }
  }
  // A production without meshes gives an empty file; a selection that finds nothing is a mistake.
  if (written == 0 && (options.sceneId || options.objectId)) {
    return Fail(kName, source + ": no object with a mesh matches the selection");
  }
  if (!WriteOutputFile(options.output, writer.text.data(), writer.text.size(), &error)) return Fail(kName, error);
  return 0;
}

const CommandRegistration registration(
    {kName, "write the finished meshes of a production as Wavefront OBJ", RunObj,
     "vantoris-tool obj [SHOW.yaml|SHOW.bin] [--module MUSIC.xm|MUSIC.score] [--scene ID|NAME] [--object ID|NAME] [--world]\n"
     "                  --out FILE.obj|-"});

}  // namespace
}  // namespace vantoris::tool
