// Test helper. "sleep": waits until its input closes (or it is ended).
// "lock <name>": prints 1 when it got the single-instance lock, else 0.
#include <cstring>
#include <iostream>

#include <QString>

#include "SetupKit/ProductChecks.h"

int main(int argc, char** argv) {
  if (argc >= 2 && strcmp(argv[1], "sleep") == 0) {
    std::cout << "ready" << std::endl;
    while (std::cin.get() != EOF) {
    }
    return 0;
  }
  if (argc >= 3 && strcmp(argv[1], "lock") == 0) {
    std::cout << (setup::CheckSingleInstance(QString::fromUtf8(argv[2])) ? "1" : "0") << std::endl;
    return 0;
  }
  return 2;
}
