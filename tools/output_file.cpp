/*
 * Adapts the byte-vector functions of module_file.h to std::string by copying the whole buffer;
 * passing a vector and pointers selects those overloads, so the calls do not recurse.
 */
#include "output_file.h"

#include <cstdint>
#include <vector>

#include "module_file.h"

namespace vantoris::tool {

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  return WriteFileAtomically(path, std::vector<uint8_t>(bytes.begin(), bytes.end()), &error);
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::vector<uint8_t> data;
  if (!ReadWholeFile(path, &data, &error)) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

}  // namespace vantoris::tool
