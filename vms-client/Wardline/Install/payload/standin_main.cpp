// Stand-in for the programs the installer carries (main program, browser
// shell, back end, uninstaller) until the real ones are laid out: each start
// appends its name to started.log in its working folder. With "sleep"
// it stays until its input closes or it is ended.
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  std::string name = argv[0];
  size_t slash = name.rfind('/');
  if (slash != std::string::npos) name = name.substr(slash + 1);
  std::ofstream("started.log", std::ios::app) << name << '\n';
  if (argc >= 2 && std::string(argv[1]) == "sleep") {
    std::cout << "ready" << std::endl;
    while (std::cin.get() != EOF) {
    }
  }
  return 0;
}
