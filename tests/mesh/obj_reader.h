// A deliberately small OBJ reader for checking written files: it counts the element kinds, keeps
// positions and faces, and checks that every face index names an element defined before it.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantoris::test {

struct ObjCorner {
  // Signed, so a zero or negative index is read as it stands and then reported as out of range.
  long position, coordinate, normal;  // 1-based, as written
};

// Bad elements are stored too, so callers check problem before they use the lists.
struct ObjFile {
  std::vector<std::string> objects;
  std::vector<std::array<float, 3>> positions;
  std::vector<std::array<float, 3>> normals;
  size_t coordinates = 0;
  std::vector<std::array<ObjCorner, 3>> faces;
  std::string problem;  // empty when the file is well formed
};

inline ObjFile ReadObj(const std::string& path) {
  ObjFile obj;
  std::ifstream in(path);
  if (!in) {
    obj.problem = "cannot open " + path;
    return obj;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    auto fail = [&](const std::string& why) {
      // Reading goes on after a fault, but only the first one is kept, as later ones may just
      // follow from it.
      if (obj.problem.empty()) obj.problem = "line " + std::to_string(number) + ": " + why;
    };
    if (tag == "o") {
      std::string name;
      fields >> name;
      obj.objects.push_back(name);
    } else if (tag == "v" || tag == "vn") {
      std::array<float, 3> xyz{};
      // A bad line still adds an element, with zeros for what could not be read, so the numbering
      // of later ones holds.
      if (!(fields >> xyz[0] >> xyz[1] >> xyz[2])) fail("bad " + tag);
      (tag == "v" ? obj.positions : obj.normals).push_back(xyz);
    } else if (tag == "vt") {
      float u, v;
      if (!(fields >> u >> v)) fail("bad vt");
      ++obj.coordinates;
    } else if (tag == "f") {
      std::array<ObjCorner, 3> face{};
      for (ObjCorner& corner : face) {
        char slash1, slash2;
        // All three parts are needed: 1//3 stops at the second slash, and the parts left unread
        // stay zero, which the range check refuses as well.
        if (!(fields >> corner.position >> slash1 >> corner.coordinate >> slash2 >> corner.normal) || slash1 != '/' ||
            slash2 != '/') {
          fail("bad f");
        }
        // Indices count from 1 over the elements read so far: after 14 positions, 14 passes and 15
        // fails.
        if (corner.position < 1 || corner.position > static_cast<long>(obj.positions.size()) || corner.coordinate < 1 ||
            corner.coordinate > static_cast<long>(obj.coordinates) || corner.normal < 1 ||
            corner.normal > static_cast<long>(obj.normals.size())) {
          fail("index out of range");
        }
      }
      std::string extra;
      if (fields >> extra) fail("more than three corners");
      obj.faces.push_back(face);
    } else if (!tag.empty() && tag[0] != '#') {
      fail("unknown element " + tag);
    }
  }
  return obj;
}

}  // namespace vantoris::test
