// Program entry.
#include "app/shell.h"

int main(int argc, char** argv) {
  return RunScanlet(argc, argv);
}
