// Texture pages and the four generator operations that paint them: cells (3), clear (6), text (7)
// and colour ramp (37). Parameters outside the page's limits never read or write outside the page,
// its text slots or the font list.
#pragma once

#include "model/texture_page.h"

namespace vantoris {

void InitTexturePage(TexturePage& page);
void RunTextureOp(TexturePage& page, const TextureOp& op);

}  // namespace vantoris
