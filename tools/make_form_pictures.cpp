// Writes the form pictures of full print into the folder named on the command line (the seed
// folder's IMAGES); run by the build.
#include "platform/error.h"
#include "printing/form_pictures.h"

#include <cstdio>

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "użycie: %s <folder>\n", argv[0]);
    return 2;
  }
  try {
    dz::WriteFormPictures(QString::fromLocal8Bit(argv[1]));
  } catch (const dz::Error &e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
