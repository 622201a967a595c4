// wardline-device: runs one device stand-in until standard input closes.
//   wardline-device [--https] [--channels N] [--state FILE] [--user U] [--password P]
//                   [--factory] [--no-login] [--password-keys DIR [--password-key N]]
//   wardline-device --init-keys DIR
// --password-keys: the device-password key pairs of DIR (made there when absent;
// see LoadOrCreatePasswordKeys); activations must decrypt under pair N (1 or 2,
// default 1). --init-keys only makes the pairs, as a program folder's layout does.
// Prints "port <n>" (and, with --https, the certificate) once it serves.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "device/device_standin.h"
#include "util/num_parse.h"

namespace {

int Usage() {
  std::cerr << "usage: wardline-device [--https] [--channels N] [--state FILE] [--user U] [--password P] "
               "[--factory] [--no-login] [--password-keys DIR [--password-key N]]\n"
               "       wardline-device --init-keys DIR\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool https = false;
  int32_t channels = 0;
  std::string state_file;
  std::string user = "admin";
  std::string password = "admin123";
  bool factory = false;
  bool login = true;
  std::string keys_dir;
  int32_t key_number = 1;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    bool has_value = i + 1 < argc;
    if (arg == "--https") {
      https = true;
    } else if (arg == "--factory") {
      factory = true;
    } else if (arg == "--no-login") {
      login = false;
    } else if (arg == "--channels" && has_value) {
      if (num_parse_i32_text(argv[++i], 0, 256, &channels) != NUM_PARSE_OK) return Usage();
    } else if (arg == "--init-keys" && has_value) {
      std::string pems[2];
      if (standin::LoadOrCreatePasswordKeys(argv[++i], pems) != 0) {
        std::cerr << "wardline-device: cannot make the password keys\n";
        return 1;
      }
      return 0;
    } else if (arg == "--password-keys" && has_value) {
      keys_dir = argv[++i];
    } else if (arg == "--password-key" && has_value) {
      if (num_parse_i32_text(argv[++i], 1, 2, &key_number) != NUM_PARSE_OK) return Usage();
    } else if (arg == "--state" && has_value) {
      state_file = argv[++i];
    } else if (arg == "--user" && has_value) {
      user = argv[++i];
    } else if (arg == "--password" && has_value) {
      password = argv[++i];
    } else {
      return Usage();
    }
  }
  standin::DeviceStandin device;
  device.SetAccount(user, password);
  device.SetFactoryState(factory);
  device.SetRequireLogin(login);
  for (int32_t c = 1; c <= channels; ++c) device.Channel(c);
  if (!keys_dir.empty()) {
    std::string pems[2];
    if (standin::LoadOrCreatePasswordKeys(keys_dir, pems) != 0) {
      std::cerr << "wardline-device: cannot read the password keys\n";
      return 1;
    }
    device.SetActivationKey(pems[key_number - 1]);
  }
  if (!state_file.empty()) {
    std::ifstream in(state_file);
    std::stringstream text;
    text << in.rdbuf();
    if (!in || device.LoadState(text.str()) != 0) {
      std::cerr << "wardline-device: cannot read the state file\n";
      return 1;
    }
  }
  if ((https ? device.StartHttps() : device.StartHttp()) != 0) {
    std::cerr << "wardline-device: cannot listen on 127.0.0.1\n";
    return 1;
  }
  std::cout << "port " << device.port() << "\n";
  if (https) std::cout << device.cert_pem();
  std::cout.flush();
  std::string line;
  while (std::getline(std::cin, line)) {
  }
  device.Stop();
  return 0;
}
