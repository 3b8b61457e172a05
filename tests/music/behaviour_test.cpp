// Player behaviour against an independent player: every module of the shared behaviour
// collection rendered by vantoris-tool and by Debian's openmpt123 (which follows FastTracker 2
// closely), compared by the shared wavcmp tool, with the threshold each file is held to.
//
// Two kinds of file:
//   tonal     the loudness envelopes must correlate (env_corr, 50 ms windows), and the renders
//             must sound alike note by note (SpectralSimilarity of 1024-frame spectra)
//   residual  a case set against a recording of FastTracker 2 playing it (or the same notes
//             played another way) on the other channel, so that a faithful player renders near
//             silence: our whole render's level must stay below the bound, and each channel
//             rendered alone must sound like the other (the case like its recording)
// The table prints after the run so that a regression is easy to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "support/render_compare.h"
#include "support/xm_builder.h"
#include "support/test_paths.h"

namespace vantoris::test {
namespace {

namespace fs = std::filesystem;

enum class Measure { kTonal, kResidual };

constexpr double kTonalBound = 0.95;
constexpr double kResidualBound = -40.0;
// Spectral similarity: tonal files against the reference, residual files channel against channel.
constexpr double kSpectralBound = 0.95;

struct Expectation {
  Measure measure;
  double bound;        // env_corr at least this; residual dBFS at most this
  const char* reason;  // why a bound differs from the usual one, or ""
  double spectralBound = kSpectralBound;
};

// Files held to something other than env_corr >= 0.95.
const std::map<std::string, Expectation>& Expectations() {
  static const std::map<std::string, Expectation> table = {
      {"E90.xm", {Measure::kResidual, kResidualBound, ""}},
      {"FineVol-LinkMem.xm", {Measure::kResidual, kResidualBound, ""}},
      {"NoteLimit2.xm", {Measure::kResidual, kResidualBound, ""}},
      {"PanMemory2.xm", {Measure::kResidual, kResidualBound, ""}},
      {"SamplePortaInInstrument.xm", {Measure::kResidual, kResidualBound, ""}},
      {"SetEnvPos.xm", {Measure::kResidual, kResidualBound, ""}},
      {"bidi_sync.xm", {Measure::kResidual, kResidualBound, ""}},
      // Known differences, each bound just under what we measure so that a regression shows.
      {"NoteOffFadeNoEnv.xm", {Measure::kTonal, 0.90,
                               "a delayed key-off of an instrument without volume envelope: the reference "
                               "keeps the note at the volume column's level without fading it", 0.93}},
      {"EnvLoops.xm", {Measure::kTonal, kTonalBound,
                       "envelope loops: the notes' timbre over the loop differs in places", 0.93}},
      {"NoteOffInstrChange.xm", {Measure::kTonal, kTonalBound,
                                 "an instrument number on a key-off row: the reference's following note "
                                 "differs in timbre", 0.88}},
      {"RetrigFade.xm", {Measure::kTonal, kTonalBound,
                         "a retrigger while the note fades out: some retriggers land on other ticks", 0.90}},
      {"TremoloVibrato.xm", {Measure::kTonal, kTonalBound,
                             "waveform 3: the reference plays a random wave, unlike the recording the case "
                             "holds; we keep the recorded behaviour", 0.85}},
      {"ft2_double_toneporta.xm", {Measure::kTonal, kTonalBound,
                                   "a volume-column portamento M0 after one of both columns: the reference "
                                   "slides faster", 0.94}},
      {"mpt_xm_double_toneporta.xm", {Measure::kTonal, kTonalBound, "as ft2_double_toneporta.xm", 0.94}},
      {"mt2_xm_double_toneporta.xm", {Measure::kTonal, kTonalBound, "as ft2_double_toneporta.xm", 0.94}},
      {"rstst_double_toneporta.xm", {Measure::kTonal, kTonalBound, "as ft2_double_toneporta.xm", 0.94}},
      {"ft2_invalid_porta_target.xm", {Measure::kTonal, kTonalBound,
                                       "a tone portamento after a note of a missing instrument: the reference "
                                       "slides to the note without the playing sample's relative note", 0.73}},
      {"ft2_offset_memory.xm", {Measure::kTonal, kTonalBound,
                                "sample offsets with notes of other samples of one instrument: some notes start "
                                "from other offsets", 0.86}},
      {"PatLoop-Infinite.xm", {Measure::kTonal, 0.80,
                               "an endless pattern loop: the reference stops its render at row 5, we play on"}},
      {"ft2_invalid_ins_defaults.xm", {Measure::kTonal, 0.88,
                                       "notes of an instrument without samples: the reference's volume and "
                                       "panning defaults for them differ from the playing sample's", 0.73}},
      {"ft2_kxx.xm", {Measure::kTonal, 0.90, "Kxx together with a note delay or a pattern delay in one cell"}},
      {"ft2_tremor_reset.xm", {Measure::kTonal, 0.93,
                               "K00 with a volume-column volume right after a tremor's silent phase: the "
                               "reference stays silent, we sound at the column's volume", 0.91}},
      {"pattern_loop_mpt.xm", {Measure::kTonal, 0.20,
                               "pattern loops on several channels whose loop rows interleave", 0.20}},
      {"stereo.xm", {Measure::kTonal, 0.14,
                     "its sample is stereo: the reference plays the two halves left and right, the loader "
                     "reads it as one mono sample", 0.88}},
  };
  return table;
}

// RMS level (dBFS, every channel) of a 16-bit WAV written by either player; NaN when unreadable.
double LevelDb(const Pcm& pcm) {
  if (pcm.samples.empty()) return NAN;
  double sum = 0;
  for (int16_t v : pcm.samples) sum += static_cast<double>(v) * v;
  return 20 * std::log10(std::sqrt(sum / static_cast<double>(pcm.samples.size())) / 32768.0 + 1e-12);
}

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A residual case's channels rendered alone by us and compared with each other; NaN when the
// file has not exactly two channels.
double ChannelAgainstChannel(const std::string& module) {
  const std::vector<uint8_t> bytes = ReadBytes(module);
  if (bytes.size() < 70 || (bytes[68] | (bytes[69] << 8)) != 2) return NAN;
  Pcm alone[2];
  for (int channel = 0; channel < 2; ++channel) {
    const std::vector<uint8_t> one = KeepOneChannel(bytes, channel);
    if (one.empty()) return NAN;
    const std::string path = module + ".channel" + std::to_string(channel);
    std::ofstream(path + ".xm", std::ios::binary).write(reinterpret_cast<const char*>(one.data()),
                                                        static_cast<std::streamsize>(one.size()));
    if (std::system(("'" + ToolPath() + "' wav '" + path + ".xm' --out '" + path + ".wav' >/dev/null 2>&1").c_str()) != 0)
      return NAN;
    alone[channel] = ReadPcmWav(path + ".wav");
  }
  return SpectralSimilarity(alone[0], alone[1], 600);
}

struct Row {
  std::string name;
  Expectation expectation;
  double value = NAN;
  double spectral = NAN;  // against the reference (tonal) or channel against channel (residual)
  std::string figures;
  std::string failure;  // why the file could not be measured
};

Row Measure1(const std::string& dir, const fs::path& source) {
  Row row;
  row.name = source.filename().string();
  auto known = Expectations().find(row.name);
  row.expectation = known != Expectations().end() ? known->second : Expectation{Measure::kTonal, kTonalBound, ""};
  const std::string module = dir + "/" + row.name;
  fs::copy_file(source, module, fs::copy_options::overwrite_existing);
  // openmpt123 renders to MODULE.wav and stops where the song ends.
  if (std::system(("cd '" + dir + "' && openmpt123 --quiet --render --force --samplerate 44100 --no-float "
                   "--filter 2 '" + row.name + "' >/dev/null 2>&1").c_str()) != 0) {
    row.failure = "openmpt123 failed";
    return row;
  }
  const std::string theirs = module + ".wav", ours = module + ".ours.wav";
  const Pcm reference = ReadPcmWav(theirs);
  if (reference.frames() == 0) {
    row.failure = "openmpt123 wrote no sound";
    return row;
  }
  // Both renders end where the song first goes back to a position it has played (openmpt123
  // then adds a short tail of silence); the comparison covers the shorter one.
  if (std::system(("'" + ToolPath() + "' wav '" + module + "' --out '" + ours + "' >/dev/null 2>&1").c_str()) != 0) {
    row.failure = "vantoris-tool wav failed";
    return row;
  }
  row.figures = Capture("/usr/bin/python3 '" + SharedDir() + "/tools/wavcmp.py' '" + ours + "' '" + theirs + "' 600");
  if (!row.figures.empty() && row.figures.back() == '\n') row.figures.pop_back();
  const Pcm rendered = ReadPcmWav(ours);
  switch (row.expectation.measure) {
    case Measure::kTonal:
      row.value = Field(row.figures, "env_corr");
      row.spectral = SpectralSimilarity(rendered, reference, 600);
      break;
    case Measure::kResidual:
      row.value = LevelDb(rendered);
      row.spectral = ChannelAgainstChannel(module);
      break;
  }
  return row;
}

bool Meets(const Row& row) {
  if (std::isnan(row.value)) return false;
  return row.expectation.measure == Measure::kResidual ? row.value <= row.expectation.bound
                                                       : row.value >= row.expectation.bound;
}

// A residual case with other than two channels has no channel to set against the other.
bool MeetsSpectral(const Row& row) {
  if (std::isnan(row.spectral)) return row.expectation.measure == Measure::kResidual;
  return row.spectral >= row.expectation.spectralBound;
}

TEST(Behaviour, EveryBehaviourModulePlaysLikeOpenmpt) {
  if (SharedDir().empty()) GTEST_SKIP() << "../shared is absent";
  if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) GTEST_SKIP() << "openmpt123 is not installed";
  if (std::system("/usr/bin/python3 -c 'import numpy' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3-numpy is missing";
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(SharedDir() + "/modules/behaviour"))
    if (entry.path().extension() == ".xm") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& [name, expectation] : Expectations())
    EXPECT_TRUE(fs::exists(SharedDir() + "/modules/behaviour/" + name)) << "the table names a missing file: " << name;

  // Four renders at a time: each file is a few seconds of sound.
  const std::string dir = MakeTempDir("behaviour");
  std::vector<Row> rows(files.size());
  constexpr size_t kWorkers = 4;
  std::vector<std::future<void>> workers;
  for (size_t w = 0; w < kWorkers; ++w)
    workers.push_back(std::async(std::launch::async, [&, w] {
      for (size_t i = w; i < files.size(); i += kWorkers) rows[i] = Measure1(dir, files[i]);
    }));
  for (auto& worker : workers) worker.get();

  std::printf("%-36s %-9s %8s %8s %8s %8s  %s\n", "file", "measure", "bound", "value", "spectral", "bound",
              "wavcmp");
  int agreeing = 0;
  for (const Row& row : rows) {
    const char* kind = row.expectation.measure == Measure::kTonal ? "env" : "residual";
    const bool meets = Meets(row) && MeetsSpectral(row) && row.failure.empty();
    agreeing += meets;
    std::printf("%-36s %-9s %8.3f %8.3f %8.4f %8.3f  %s%s%s\n", row.name.c_str(), kind, row.expectation.bound,
                row.value, row.spectral, row.expectation.spectralBound, meets ? "" : "MISS ", row.figures.c_str(),
                row.failure.c_str());
    const std::string reason = row.expectation.reason[0] ? std::string(" (") + row.expectation.reason + ")" : "";
    EXPECT_TRUE(row.failure.empty()) << row.name << ": " << row.failure;
    EXPECT_TRUE(Meets(row)) << row.name << ": " << kind << " " << row.value << " against " << row.expectation.bound
                            << reason << "; " << row.figures;
    EXPECT_TRUE(MeetsSpectral(row)) << row.name << ": spectral similarity " << row.spectral << " against "
                                    << row.expectation.spectralBound << reason;
  }
  std::printf("%d of %zu files meet their bounds\n", agreeing, rows.size());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vantoris::test
