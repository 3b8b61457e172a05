// The checked reading of a production blob: framing (DecodeProduction) and then what the records
// refer to and the limits of the data model. Every fault is named with its record and the byte
// offset of that record, e.g. "texture[2] (id 9): names texture page 7, which does not exist".
//
// Errors make a blob unloadable: the runtime build (LoadProductionData) refuses it. Warnings
// describe records that load and play safely but do nothing or less than they seem to (a type 104
// record whose map or target is missing is skipped whole; a timeline entry whose scene is missing
// draws nothing); the tools print them, the show ignores them.
//
// Records built by a program (not decoded) carry no offsets. To place a diagnostic, write them and
// check the written blob: its decoded records have the same indices as the ones written, so the
// record named in a message (its index path) is the source record too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "loader/production_records.h"

namespace vantoris {

// Limits of the data model.
constexpr int kMaxTextSlot = 99;
constexpr int kMaxLayer = 3;
constexpr int kMaxChannel = 3;
constexpr int kMaxFontIndex = 7;
constexpr int kMaxLights = 8;          // an eighth light fills slot 7, which never takes effect
constexpr int kCaptureSlotLimit = 20;  // capture slots of timeline kinds 4..6
// The show keeps one animation flag per scene id below this; larger ids are refused.
constexpr int kSceneIdLimit = 50;

struct ProductionDiagnostic {
  enum Severity { kWarning, kError };
  Severity severity = kError;
  size_t offset = 0;
  std::string message;
  // "error: <message>, at byte offset <offset>" (or "warning: ...")
  std::string ToString() const;
};

// Checks decoded records (their offsets name the places).
std::vector<ProductionDiagnostic> CheckProductionRecords(const ProductionRecords& records);

// Decodes and checks a blob. Returns true when it has no error (warnings may remain in
// `diagnostics`); `records` (optional) receives the decoded records.
bool CheckProduction(const uint8_t* data, size_t size, std::vector<ProductionDiagnostic>& diagnostics,
                     ProductionRecords* records = nullptr);

bool HasErrors(const std::vector<ProductionDiagnostic>& diagnostics);

}  // namespace vantoris
