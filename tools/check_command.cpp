// vantoris-tool check FILE: validates a production blob, or an XM module, and names every fault.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "authoring/production_check.h"
#include "authoring/work_budget.h"
#include "music/music.h"
#include "platform/audio_device.h"
#include "io/input_file.h"
#include "io/printable_text.h"
#include "repeat_limiter.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "check";
constexpr char kXmMagic[] = "Extended Module: ";

// Loads the module through the player's own loader, which refuses what it cannot play.
int CheckModule(const std::string& input, const std::vector<uint8_t>& bytes) {
  MusicEngine engine;
  SongMemoryFile file{bytes.data(), static_cast<int32_t>(bytes.size()), 0};
  SetSongFileCallbacks(engine, MemoryFileCallbacks(&file));
  OpenSoundOutput(engine, 44100, std::make_unique<OfflineAudioDevice>());
  Song* song = LoadSong(engine);
  if (!song) {
    std::printf("%s: error: %s\n", input.c_str(), engine.lastError.c_str());
    return 1;
  }
  if (!engine.loadWarning.empty()) std::printf("%s: warning: %s\n", input.c_str(), engine.loadWarning.c_str());
  std::printf("%s: XM module of %zu bytes: %d channels, %d orders, %d patterns, %d instruments%s\n", input.c_str(),
              bytes.size(), song->channelCount, song->songLength, song->patternCount, song->instrumentCount,
              engine.loadWarning.empty() ? "" : " (with warnings)");
  FreeSong(engine, song);
  return 0;
}

int RunCheck(int argc, char** argv) {
  if (argc != 2) return UsageError(kName, "one file to check is required");
  if (argv[1][0] == '-') return UsageError(kName, std::string("unknown option '") + argv[1] + "'");
  const std::string input = argv[1];
  std::vector<uint8_t> bytes;
  std::string why;
  // Read within the larger limit, a module's; a production is held to its own once it is known
  // not to be a module.
  if (!ReadInputFile(input, kModuleInput, &bytes, &why)) return Fail(kName, why);
  const size_t magic = sizeof kXmMagic - 1;
  if (bytes.size() >= magic && std::memcmp(bytes.data(), kXmMagic, magic) == 0) return CheckModule(input, bytes);
  // A blob opens with its realSize, 1 to 4: any other first byte is some other kind of file (a
  // picture, a source text), not a damaged production.
  if (bytes.empty() || bytes[0] < 1 || bytes[0] > 4)
    return Fail(kName, input + ": is neither a production nor an XM module" +
                           (bytes.empty() ? std::string(" (it is empty)") : std::string()));
  if (bytes.size() > kProductionInput.maxBytes)
    return Fail(kName, input + ": is not an XM module, and " + kProductionInput.name + " may be at most " +
                           std::to_string(kProductionInput.maxBytes >> 20) + " MiB");
  std::vector<ProductionDiagnostic> diagnostics;
  ProductionRecords records;
  const bool ok = CheckProduction(bytes.data(), bytes.size(), diagnostics, &records);
  RepeatLimiter limiter;
  for (const ProductionDiagnostic& d : diagnostics) {
    const std::string line = input + ": " + d.ToString();
    if (limiter.Admit(line)) std::printf("%s\n", PrintableText(line).c_str());
  }
  limiter.PrintSummary(kName, stdout);
  if (!ok) return kExitFailure;
  size_t objects = 0;
  for (const SceneRecord& s : records.scenes) objects += s.objects.size();
  const WorkCosts costs = EstimateWorkCosts(records);
  const WorkBudget budget;
  std::printf("%s: production blob of %zu bytes: %zu pages, %zu textures, %zu scenes, %zu objects, %zu timeline "
              "entries%s\n",
              input.c_str(), bytes.size(), records.pages.size(), records.textures.size(), records.scenes.size(), objects,
              records.timeline.size(), diagnostics.empty() ? "" : " (with warnings)");
  // How far inside its budget each kind of work lies.
  std::printf("%s: work: %lld of %lld layer passes painting, %lld of %lld face operations building meshes, at most "
              "%lld of %lld layers a frame\n",
              input.c_str(), static_cast<long long>(costs.paintingPasses), static_cast<long long>(budget.paintingPasses),
              static_cast<long long>(costs.meshFaceOperations), static_cast<long long>(budget.meshFaceOperations),
              static_cast<long long>(costs.layersPerFrame), static_cast<long long>(budget.layersPerFrame));
  return 0;
}

const CommandRegistration registration({kName, "validate a production blob or an XM module and name every fault",
                                        RunCheck, "vantoris-tool check SHOW.bin|MUSIC.xm"});

}  // namespace
}  // namespace vantoris::tool
