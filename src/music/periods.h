// Pitch rules: note periods in the linear and Amiga tables and the frequencies they play at.
#pragma once

#include <cstdint>

namespace vantoris {

// Period of `note` (0-based, relative note included) with `finetune` in the Amiga table.
int32_t AmigaPeriod(int note, int finetune);
// Period in the linear table.
int32_t LinearPeriod(int note, int finetune);
// Playback frequency in Hz of a period plus its temporary delta, at least 100.
uint32_t LinearFrequency(int32_t period, int32_t periodDelta);
uint32_t AmigaFrequency(int32_t period, int32_t periodDelta);

}  // namespace vantoris
