// vantoris-tool check FILE: validates a production (blob or source), or music (XM module or score),
// and names every fault.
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
#include "show_inputs.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

constexpr const char* kName = "check";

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

// A source is compiled as `compile` compiles it (against --module, or the show's own music) and the
// blob it gives is checked; a score is composed and the module checked.
int RunCheck(int argc, char** argv) {
  std::string input, modulePath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--module" || arg == "--score") && i + 1 < argc) modulePath = argv[++i];
    else if (arg.size() > 1 && arg[0] == '-') return UsageError(kName, "unknown or incomplete option '" + arg + "'");
    else if (input.empty()) input = arg;
    else return UsageError(kName, "one file to check is required");
  }
  if (input.empty()) return UsageError(kName, "one file to check is required");
  std::vector<uint8_t> bytes;
  std::string why;
  // Read within the larger limit, a module's; a production is held to its own once it is known
  // not to be a module.
  if (!ReadInputFile(input, kModuleInput, &bytes, &why)) return Fail(kName, why);
  const FileKind kind = KindOfFile(input, bytes);
  if (kind == FileKind::kModule) return CheckModule(input, bytes);
  // A blob opens with its realSize, 1 to 4, and a source or score is text: any other file (a
  // picture, say) is some other kind of file, not a damaged production.
  if (bytes.empty() || kind == FileKind::kOther)
    return Fail(kName, input + ": is neither a production nor an XM module" +
                           (bytes.empty() ? std::string(" (it is empty)") : std::string()));
  if (kind == FileKind::kScore) {
    MusicInput music;
    if (!LoadMusicInput(kName, input, &music)) return kExitFailure;
    return CheckModule(input, music.module);
  }
  if (bytes.size() > kProductionInput.maxBytes)
    return Fail(kName, input + ": is not an XM module, and " + kProductionInput.name + " may be at most " +
                           std::to_string(kProductionInput.maxBytes >> 20) + " MiB");
  if (kind == FileKind::kSource) {
    MusicInput music;
    if (!LoadMusicInput(kName, modulePath, &music)) return kExitFailure;
    const MusicClock* clock = music.module.empty() ? nullptr : ClockOf(kName, music);
    if (!clock && music.given) return kExitFailure;
    CompiledProduction compiled;
    int warnings = 0;
    if (!CompileSourceText(kName, input, bytes, clock, music.given, &compiled, &warnings, stdout)) return kExitFailure;
    bytes = std::move(compiled.blob);
  }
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
  std::printf("%s: %s of %zu bytes: %zu pages, %zu textures, %zu scenes, %zu objects, %zu timeline entries, "
              "loop %u ms, end %u ms%s\n",
              input.c_str(), kind == FileKind::kSource ? "compiles to a production blob" : "production blob", bytes.size(),
              records.pages.size(), records.textures.size(), records.scenes.size(), objects, records.timeline.size(),
              records.loopMs, records.endMs, diagnostics.empty() ? "" : " (with warnings)");
  // How far inside its budget each kind of work lies.
  std::printf("%s: work: %lld of %lld layer passes painting, %lld of %lld face operations building meshes, at most "
              "%lld of %lld layers a frame\n",
              input.c_str(), static_cast<long long>(costs.paintingPasses), static_cast<long long>(budget.paintingPasses),
              static_cast<long long>(costs.meshFaceOperations), static_cast<long long>(budget.meshFaceOperations),
              static_cast<long long>(costs.layersPerFrame), static_cast<long long>(budget.layersPerFrame));
  return 0;
}

const CommandRegistration registration({kName, "validate a production (blob or source) or music (module or score) and name every fault",
                                        RunCheck, "vantoris-tool check SHOW.bin|SHOW.yaml|MUSIC.xm|MUSIC.score [--module MUSIC.xm|MUSIC.score]\n"
                                        "  a source is compiled (its positions timed by --module, or the show's own music)\n"
                                        "  and a score composed before they are checked"});

}  // namespace
}  // namespace vantoris::tool
