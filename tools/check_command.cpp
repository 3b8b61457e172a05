// vantoris-tool check FILE: validates a production blob, or an XM module, and names every fault.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "loader/production_check.h"
#include "module_file.h"
#include "music/music.h"
#include "platform/audio_device.h"
#include "tool_commands.h"

namespace vantoris::tool {
namespace {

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
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: vantoris-tool check SHOW.bin|MUSIC.xm\n");
    return 2;
  }
  const std::string input = argv[1];
  std::vector<uint8_t> bytes;
  std::string why;
  if (!ReadWholeFile(input, &bytes, &why)) {
    std::fprintf(stderr, "check: %s\n", why.c_str());
    return 1;
  }
  const size_t magic = sizeof kXmMagic - 1;
  if (bytes.size() >= magic && std::memcmp(bytes.data(), kXmMagic, magic) == 0) {
    if (bytes.size() > 0x7FFFFFFF) {
      std::printf("%s: error: the module is larger than 2 GiB\n", input.c_str());
      return 1;
    }
    return CheckModule(input, bytes);
  }
  std::vector<ProductionDiagnostic> diagnostics;
  ProductionRecords records;
  const bool ok = CheckProduction(bytes.data(), bytes.size(), diagnostics, &records);
  for (const ProductionDiagnostic& d : diagnostics) std::printf("%s: %s\n", input.c_str(), d.ToString().c_str());
  if (!ok) return 1;
  size_t objects = 0;
  for (const SceneRecord& s : records.scenes) objects += s.objects.size();
  std::printf("%s: production blob of %zu bytes: %zu pages, %zu textures, %zu scenes, %zu objects, %zu timeline "
              "entries%s\n",
              input.c_str(), bytes.size(), records.pages.size(), records.textures.size(), records.scenes.size(), objects,
              records.timeline.size(), diagnostics.empty() ? "" : " (with warnings)");
  return 0;
}

const CommandRegistration registration({"check", "validate a production blob or an XM module and name every fault",
                                        RunCheck});

}  // namespace
}  // namespace vantoris::tool
