// vANTORIS: the show program.
#include <cstdio>

int main(int, char**) {
  std::fprintf(stderr, "vantoris: the show is not assembled yet\n");
  return 1;
}
