// What the rendering commands share: the production to draw (a checked file, or the one built
// into the show) and the show prepared on a headless OpenGL context of a chosen size, so each
// command draws exactly what the show's window would.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/production.h"
#include "offline/headless_display.h"
#include "render/render_state.h"
#include "shell/show_setup.h"

namespace vantoris::tool {

struct ProductionSource {
  std::vector<uint8_t> fileBytes;
  const uint8_t* blob = nullptr;
  size_t size = 0;
  std::string name;  // for messages
};

// `path` empty: the embedded production. A file is read and checked first. False after printing
// one line "<command>: ..." to stderr.
bool LoadProductionSource(const char* command, const std::string& path, ProductionSource* source);

struct HeadlessShow {
  std::unique_ptr<HeadlessDisplay> display;
  std::unique_ptr<RenderState> state;
  // Released before the display that holds its textures and display lists (members go in reverse).
  std::unique_ptr<Production> production;
};

// "WIDTHxHEIGHT" with even sides from 2 to kMaxShowSide pixels (the video encoder's 4:2:0 pictures
// need even sides; the PNG frames take the same sizes). False with one line in `error`.
constexpr int kMaxShowSide = 4096;
bool ParseShowSize(const std::string& text, ShowSize& size, std::string& error);

// Opens the context and runs the show's start-up on it. False after printing one line.
bool PrepareHeadlessShow(const char* command, const ProductionSource& source, ShowSize size, HeadlessShow* show);

// Reads and checks a module given with --module, or takes the embedded one when `path` is empty.
bool LoadModuleSource(const char* command, const std::string& path, std::vector<uint8_t>* module);

}  // namespace vantoris::tool
