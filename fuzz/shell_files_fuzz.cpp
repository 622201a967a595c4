// The small files the program and its setup programs read from folders a user
// can write: Language.ini (the language id), url.txt (the front-end address
// override), server/app.pid (the back end's pid) and server/status.token. The
// first input byte picks the file, the rest is its content. A language id read
// writes back as text that reads as the same id; the front-end address never
// leaves the local back end; a pid is above 1; a token is one line.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QByteArray>
#include <QDir>
#include <QString>

#include "SetupKit/SetupLanguage.h"
#include "fuzz_input.h"
#include "platform/process_end.h"
#include "platform/result.h"
#include "shell/bridge/LocalStatusToken.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/settings/LanguageTable.h"

namespace {

void Put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  const uint8_t pick = in.Byte();
  const std::string text = in.Rest();
  switch (pick % 4) {
    case 0: {
      const uint16_t id = setup::LangIdFromIniText(QByteArray::fromStdString(text));
      if (id != 0 && setup::LangIdFromIniText(languageIniText(id).toLatin1()) != id) __builtin_trap();
      break;
    }
    case 1: {
      const std::string path = fuzz::TempFolder() + "/url.txt";
      Put(path, text);
      const QString line = readFrontEndOverride(QString::fromStdString(path));
      if (!frontEndAddress(line).startsWith(QStringLiteral("https://127.0.0.1:8100/"))) __builtin_trap();
      break;
    }
    case 2: {
      const std::string path = fuzz::TempFolder() + "/app.pid";
      Put(path, text);
      int32_t pid = 0;
      if (plat::pid_file_read(path.c_str(), &pid) == HV_PLAT_OK && pid <= 1) __builtin_trap();
      if (plat::pid_parse_strict(text.data(), text.size(), &pid) == HV_PLAT_OK && pid <= 1) __builtin_trap();
      break;
    }
    default: {
      Put(fuzz::TempFolder() + "/status.token", text);
      const QString token = readLocalStatusToken(QString::fromStdString(fuzz::TempFolder()));
      if (token.contains(QLatin1Char('\n')) || token.size() > 256) __builtin_trap();
      break;
    }
  }
  return 0;
}
