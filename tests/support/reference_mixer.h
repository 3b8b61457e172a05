// A plain scalar voice mixer with the arithmetic order of the production mixer, for comparison.
#pragma once

#include "music/mixer.h"
#include "music/voice.h"

namespace vantoris::test {

void ReferenceMixVoice(Voice& voice, const MixSettings& settings, float* dest, int frames);
void ReferenceMixVoices(Voice* voices, const MixSettings& settings, float* dest, int frames);

}  // namespace vantoris::test
