// The checked reading of a production blob: framing (DecodeProduction) and then what the records
// refer to, the limits of the data model and the work budget (work_budget.h). Every fault is named with its record and the byte
// offset of that record, e.g. "texture[2] (id 9): names texture page 7, which does not exist".
//
// Errors make a blob unloadable: the tools refuse it (LoadCheckedProduction), and the build refuses
// to embed it in the show, which then reads its own blob without checking it again. Warnings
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

#include "loader/load_production.h"
#include "loader/production_records.h"

namespace vantoris {

struct ProductionDiagnostic {
  enum Severity { kWarning, kError };
  Severity severity = kError;
  size_t offset = 0;
  std::string message;
  std::string where;  // the record named at the start of the message ("where: what"); may be empty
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

// Loading a blob from outside the show: checked, then built as the show builds its own. A blob with
// an error is refused with the first error in `error` ("what, at byte offset N") and leaves
// `production` empty; warnings (and errors) go to `diagnostics` when it is not null.
bool LoadCheckedProduction(Production& production, const uint8_t* data, size_t size, const LoadOptions& options,
                           std::string* error, std::vector<ProductionDiagnostic>* diagnostics = nullptr);

}  // namespace vantoris
