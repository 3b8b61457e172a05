// Where tests find the programs, the source tree and the shared test material.
#pragma once
#include <string>

namespace vantoris::test {

// ../shared beside the source tree, or "" when it is absent (tests that need it skip).
std::string SharedDir();
std::string SourceDir();
std::string BinaryDir();
std::string ToolPath();  // the built vantoris-tool
std::string ShowPath();  // the built vantoris
// A fresh empty directory for one test's files.
std::string MakeTempDir(const std::string& name);
// A file's whole contents ("" when it cannot be read), and a file replaced by `text`.
std::string ReadText(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

}  // namespace vantoris::test
