// Entry of the main program.
#include "foundation/version.h"

#include <cstdio>

int main() {
  std::printf("DEzozore %s\n", qPrintable(dz::kProgramVersion));
  return 0;
}
