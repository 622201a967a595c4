// The installer's open-source statement, in every language it releases, as
// compiled into the installer: it names each component whose licence text the
// program folder carries, the fonts the installer adds among them, each with
// its licence.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

struct Component {
  const char* licence_file;        // its text in the program's "licenses" folder
  std::vector<const char*> named;  // the component, then its licence, in one item
};

const Component kComponents[] = {
    {"Qt5-LGPL-3.0.txt", {"Qt 5", "LGPL 3"}},
    {"OpenSSL-Apache-2.0.txt", {"OpenSSL 3", "Apache License 2.0"}},
    {"SQLite-public-domain.txt", {"SQLite"}},
    {"cJSON-MIT.txt", {"cJSON", "MIT License"}},
    {"libarchive-BSD-2-Clause.txt", {"libarchive", "BSD 2-Clause License"}},
    {"DejaVu-fonts.txt", {"DejaVu", "Bitstream Vera"}},
    {"Garuda-fonts.txt", {"Garuda", "GPL 2+"}},
    {"WenQuanYi-fonts.txt", {"WenQuanYi Micro Hei", "Apache License 2.0", "GPL 3+"}},
};

TEST(InstallerStatement, NamesEveryBundledComponentWithItsLicence) {
  // Every licence text that travels with the program has its component here.
  QStringList listed;
  for (const Component& c : kComponents) listed << QString::fromUtf8(c.licence_file);
  listed.sort();
  EXPECT_EQ(QDir(QStringLiteral(LICENCE_DIR)).entryList(QDir::Files, QDir::Name), listed);

  const QDir resources(QStringLiteral(":/setup/HTML"));
  const QStringList statements = resources.entryList({QStringLiteral("135*")}, QDir::Files, QDir::Name);
  EXPECT_EQ(statements.size(), 3) << statements.join(' ').toStdString();  // English, German, Chinese
  for (const QString& name : statements) {
    QFile file(resources.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString html = QString::fromUtf8(file.readAll());
    QStringList items;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<li>(.*?)</li>"), QRegularExpression::DotMatchesEverythingOption)
            .globalMatch(html);
    while (it.hasNext()) items << it.next().captured(1).simplified();
    for (const Component& c : kComponents) {
      const QString component = QString::fromUtf8(c.named.front());
      const auto item =
          std::find_if(items.begin(), items.end(), [&](const QString& i) { return i.contains(component); });
      ASSERT_NE(item, items.end()) << name.toStdString() << " does not name " << c.named.front();
      for (const char* word : c.named)
        EXPECT_TRUE(item->contains(QString::fromUtf8(word))) << name.toStdString() << ": " << item->toStdString();
    }
  }
}

}  // namespace
