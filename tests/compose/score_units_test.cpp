// What each sample line of a score means, read back the way a user reads a module: compose it, then
// `xm-info` the result. The expected figures are worked out by hand from the score format (frames
// per second, milliseconds, frames, semitones, 1/128 semitone), not taken from the composer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tool_run.h"

namespace vantoris {
namespace {

namespace fs = std::filesystem;

class ScoreUnitsTest : public testing::Test {
 protected:
  void SetUp() override { dir_ = test::MakeTempDir("score-units"); }
  void TearDown() override { fs::remove_all(dir_); }

  // A one-instrument score whose only sample is made by `sampleLines`; false when compose fails.
  bool Compose(const std::string& sampleLines, const std::string& module = "t", const std::string& instrument = "a",
               const std::string& sample = "s") {
    test::WriteText(dir_ + "/t.score", "module \"" + module + "\"  ; the name\nchannels 1\ninstrument 01 \"" +
                                           instrument + "\"\n  sample \"" + sample + "\" ; its sample\n" +
                                           sampleLines + "pattern p rows 1\n00 | C-4 01 .. ...\norder p\n");
    composed_ = test::RunTool(dir_, "compose t.score -o t.xm");
    return composed_.status == 0;
  }
  // The sample's line of `xm-info`, from its length on.
  std::string SampleLine() {
    const test::ToolRun info = test::RunTool(dir_, "xm-info t.xm");
    const size_t at = info.out.find("    sample 0: ");
    if (info.status != 0 || at == std::string::npos) return "xm-info failed: " + info.err;
    const size_t from = at + 14;
    return info.out.substr(from, info.out.find('\n', from) - from);
  }
  std::string Module() { return test::ReadText(dir_ + "/t.xm"); }

  std::string dir_;
  test::ToolRun composed_;
};

TEST_F(ScoreUnitsTest, EachSampleLineInItsOwnUnit) {
  const struct {
    const char* lines;
    const char* expected;
  } cases[] = {
      // 250 ms at 8000 frames a second: 2000 frames. The loop's start in ms (25 ms = 200 frames),
      // its end in frames. The tuning set by hand.
      {"osc noise\nrate 8000\nlength 250\nloop ping-pong 25ms 1000\nrelative-note 3\nfinetune -5\n",
       "2000 samples, loop ping-pong 200+800, volume 64, finetune -5, panning 128, relative note 3"},
      // The other way round: start in frames, end in ms (50 ms = 400 frames).
      {"osc noise\nrate 8000\nlength 250\nloop forward 200 50ms\nvolume 48\npanning 200\nrelative-note -12\n"
       "finetune 127\n",
       "2000 samples, loop forward 200+200, volume 48, finetune 127, panning 200, relative note -12"},
      // Tuned by the composer: C-4 plays 8000 frames a second where XM plays 8363, 12 log2(8000 / 8363)
      // = -0.7683 semitones = -98 / 128: a relative note of -1 and a finetune of 30.
      {"osc noise\nrate 8000\nlength 100\n",
       "800 samples, loop off 0+800, volume 64, finetune 30, panning 128, relative note -1"},
      // 500 ms at 8363: 4181.5 frames, rounded to 4182; base C-5 plays the data at its rate: an
      // octave down.
      {"osc noise\nrate 8363\nlength 500\nbase C-5\nloop ping-pong\n",
       "4182 samples, loop ping-pong 0+4182, volume 64, finetune 0, panning 128, relative note -12"},
      // 8-bit data has as many frames; twice 8363 is an octave up from C-4.
      {"osc noise\nrate 16726\nlength 100\nbits 8\n",
       "1673 samples, loop off 0+1673, volume 64, finetune 0, panning 128, relative note 12"},
      // A forward loop over a steady tone is a whole number of its cycles: A-4 at 44000 frames a
      // second is 100 frames a cycle, so a 2000-frame loop stays 2000 (a tone a semitone off
      // would make it 1982 or 2022); A-3 is 200 frames a cycle, so 440..3960 becomes 18 cycles.
      {"osc sine\nfrequency A-4\nrate 44000\nlength 100\nloop forward 1000 3000\nrelative-note 0\nfinetune 0\n",
       "4400 samples, loop forward 1000+2000, volume 64, finetune 0, panning 128, relative note 0"},
      {"osc sine\nfrequency A-3\nrate 44000\nlength 100\nloop forward 10ms 90ms\nrelative-note 0\nfinetune 0\n",
       "4400 samples, loop forward 440+3600, volume 64, finetune 0, panning 128, relative note 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    ASSERT_TRUE(Compose(c.lines)) << composed_.err;
    EXPECT_EQ(SampleLine(), c.expected);
  }
}

// `frequency NOTE` is the note's equal-tempered pitch with A-4 at 440 Hz, exactly: the module is
// byte for byte the one made from the same pitch in Hz (each figure 440 * 2^(semitones from A-4 / 12),
// written to 17 digits).
TEST_F(ScoreUnitsTest, AFrequencyNoteIsItsPitchInHertzExactly) {
  const struct {
    const char* note;
    const char* hertz;
  } cases[] = {
      {"C-0", "16.351597831287414"}, {"C-4", "261.6255653005986"},  {"A-4", "440"},
      {"C#6", "1108.7305239074883"}, {"B-7", "3951.066410048992"},  {"F#2", "92.4986056779086"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.note);
    const std::string lines = "osc saw\nosc sine level 0.5\nrate 22050\nlength 40\nfrequency ";
    ASSERT_TRUE(Compose(lines + c.hertz + "\n")) << composed_.err;
    const std::string byHertz = Module();
    ASSERT_TRUE(Compose(lines + c.note + "\n")) << composed_.err;
    EXPECT_TRUE(Module() == byHertz) << "frequency " << c.note << " is not " << c.hertz << " Hz";
  }
}

// Inside quotes every character is part of the name, a ';' too; after the closing quote a ';'
// starts a comment again.
TEST_F(ScoreUnitsTest, QuotedNamesKeepEverySpecialCharacter) {
  const std::string module = "a;b ; c:|=#", instrument = "x;y \\.-+*()[]{}<>!?", sample = "; 0:0 |..| C-4";
  ASSERT_TRUE(Compose("osc sine\nlength 10\n", module, instrument, sample)) << composed_.err;
  const std::string bytes = Module();
  for (const std::string& name : {module, instrument, sample}) EXPECT_NE(bytes.find(name), std::string::npos) << name;
  EXPECT_EQ(bytes.find("the name"), std::string::npos);
  EXPECT_EQ(bytes.find("its sample"), std::string::npos);
}

}  // namespace
}  // namespace vantoris
