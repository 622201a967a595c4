// The kit's windows that are Designer forms: the application style sheet finds every
// widget it names in them, and every text a form shows has its translation.
#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTranslator>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "resources/WardlineTranslator.h"
#include "widget_test_helpers.h"
#include "widgets/AccountWelcomePageWidget.h"
#include "widgets/EvidenceDownloadSuccessDialog.h"
#include "widgets/HvMessageDialog.h"
#include "widgets/HvTitleStyleDialog.h"
#include "widgets/HvWarningWidget.h"
#include "widgets/LoginServiceChangeWidget.h"

namespace {

// Both tests walk the same table of these rows, building a fresh window from each. Because one
// string serves all three lookups, the first test also compares it with the window's objectName().
struct FormCase {
  const char* name;  // the window's object name, its translation context and its selector
  std::function<QWidget*()> make;
};

// A form added here comes under both tests at once. Each factory returns a new window without a
// parent, so the caller owns it and holds it in a unique_ptr.
const FormCase kForms[] = {
    {"AccountWelcomePageWidget", [] { return new AccountWelcomePageWidget(nullptr); }},
    {"HvMessageDialog", [] { return new HvMessageDialog(nullptr); }},
    {"HvWarningWidget", [] { return new HvWarningWidget(nullptr, 1); }},
    {"EvidenceDownloadSuccessDialog", [] { return new EvidenceDownloadSuccessDialog(nullptr); }},
    {"HvTitleStyleDialog", [] { return new HvTitleStyleDialog(nullptr); }},
    {"LoginServiceChangeWidget", [] { return new LoginServiceChangeWidget(nullptr); }},
};

QString AppStyleSheet() {
  QFile qss(QStringLiteral(":/VMSStylesheet.qss"));
  // A resource that cannot be opened gives an empty string, which the caller must check before
  // searching it.
  return qss.open(QIODevice::ReadOnly) ? QString::fromUtf8(qss.readAll()) : QString();
}

class widgets_forms_Windows : public ::testing::Test {
 protected:
  widgettest::EnglishTexts english;
};

TEST_F(widgets_forms_Windows, StyleSheetFindsEveryWidgetItNamesInThem) {
  const QString qss = AppStyleSheet();
  ASSERT_FALSE(qss.isEmpty());
  for (const FormCase& form : kForms) {
    std::unique_ptr<QWidget> window(form.make());
    EXPECT_EQ(window->objectName(), QString::fromLatin1(form.name));
    // "#Window Class#child" selects a child by its object name: a renamed widget loses its look.
    const QRegularExpression selector(QStringLiteral("#%1\\s+(\\w+)#(\\w+)").arg(form.name));
    // In a rule such as "#HvMessageDialog QLabel#title" the pattern captures QLabel and title.
    // Rules for the window alone do not match it and leave this count at 0.
    int named = 0;
    for (auto it = selector.globalMatch(qss); it.hasNext();) {
      const QRegularExpressionMatch m = it.next();
      QWidget* child = window->findChild<QWidget*>(m.captured(2));
      ASSERT_NE(child, nullptr) << form.name << " has no " << m.captured(2).toStdString();
      // inherits() also accepts subclasses, just as a type selector in a Qt style sheet does.
      EXPECT_TRUE(child->inherits(m.captured(1).toLatin1().constData()))
          << form.name << " " << m.captured(2).toStdString() << " is no " << m.captured(1).toStdString();
      ++named;
    }
    // A form without child rules passes if the sheet at least mentions its own name.
    EXPECT_TRUE(named > 0 || qss.contains(QStringLiteral("#%1").arg(form.name))) << form.name;
  }
}

TEST_F(widgets_forms_Windows, EveryTextTheyShowIsInTheGermanFile) {
  QTranslator german;
  // The translator is loaded but not installed, so the windows keep their English texts, which are
  // the keys looked up below.
  ASSERT_TRUE(german.load(WardlineTranslator::translationPath(QStringLiteral("ge"))));
  for (const FormCase& form : kForms) {
    std::unique_ptr<QWidget> window(form.make());
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
      texts << button->text() << button->toolTip();
    for (const QString& text : texts) {
      if (text.isEmpty()) continue;
      // translate() returns a null string for a text it has no entry for.
      EXPECT_FALSE(german.translate(form.name, text.toUtf8().constData()).isEmpty())
          << form.name << ": " << text.toStdString();
    }
  }
}

}  // namespace
