// The sizes the program's designer forms give their widgets, read from the
// forms in the source tree (FORMS_ROOT), and the widgets of a window laid out
// smaller than that: a style sheet's min-height or min-width silently replaces
// the minimum a form gives a widget, so what a window lays out is held against
// its forms, not against the widgets' minimums.
#pragma once
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QScreen>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <QXmlStreamReader>

namespace screens {

// A widget as its form declares it.
struct FormWidget {
  QString cls;     // its class in the form (QPushButton, a promoted class)
  QString parent;  // the name of the form's widget that holds it (empty for the form's top)
  QSize minimum;   // the form's minimumSize (0 x 0 where none)
};

// One form: its top widget's name and its widgets by name.
struct Form {
  QString top;
  QHash<QString, FormWidget> widgets;
};

// A <size> property's width and height; the reader stands on the property's
// start and is left on its end.
inline QSize ReadFormSize(QXmlStreamReader& xml) {
  QSize size(0, 0);
  while (xml.readNextStartElement()) {
    if (xml.name() != QLatin1String("size")) {
      xml.skipCurrentElement();
      continue;
    }
    while (xml.readNextStartElement()) {
      if (xml.name() == QLatin1String("width"))
        size.setWidth(xml.readElementText().toInt());
      else if (xml.name() == QLatin1String("height"))
        size.setHeight(xml.readElementText().toInt());
      else
        xml.skipCurrentElement();
    }
  }
  return size;
}

// The form of a .ui file under its class name (empty where the file is no form).
inline QPair<QString, Form> ReadForm(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader xml(&file);
  QString formClass;
  Form form;
  QStringList open;     // the elements from the root down
  QStringList widgets;  // the names of the widgets open
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      const QString element = xml.name().toString();
      const QString name = xml.attributes().value(QLatin1String("name")).toString();
      if (element == QLatin1String("class") && open == QStringList(QStringLiteral("ui"))) {
        formClass = xml.readElementText();
        continue;
      }
      if (element == QLatin1String("property") && !open.isEmpty() && open.last() == QLatin1String("widget") &&
          name == QLatin1String("minimumSize")) {
        form.widgets[widgets.last()].minimum = ReadFormSize(xml);
        continue;
      }
      if (element == QLatin1String("widget")) {
        FormWidget& w = form.widgets[name];
        w.cls = xml.attributes().value(QLatin1String("class")).toString();
        w.parent = widgets.isEmpty() ? QString() : widgets.last();
        if (form.top.isEmpty()) form.top = name;
        widgets << name;
      }
      open << element;
    } else if (xml.isEndElement()) {
      if (open.last() == QLatin1String("widget")) widgets.removeLast();
      open.removeLast();
    }
  }
  if (xml.hasError() || formClass.isEmpty()) return {};
  return {formClass, form};
}

// Every form of the program, by its class name; read once.
inline const QHash<QString, Form>& ProgramForms() {
  static const QHash<QString, Form> forms = [] {
    QHash<QString, Form> all;
    QDirIterator it(QStringLiteral(FORMS_ROOT), {QStringLiteral("*.ui")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QPair<QString, Form> form = ReadForm(it.next());
      if (!form.first.isEmpty()) all.insert(form.first, form.second);
    }
    return all;
  }();
  return forms;
}

// What the form that built `w` declares of it, or null for a widget no form
// built. A form's top widget is found by its class; any other widget by its
// name in the form of its nearest ancestor of a form's class, and only under
// the parent the form gives it (a row made in code may name its buttons as a
// form does). Qt's own inner widgets between (a scroll area's viewport) are
// passed over.
inline const FormWidget* FormOf(QWidget* w) {
  const QHash<QString, Form>& forms = ProgramForms();
  const auto own = forms.constFind(QString::fromLatin1(w->metaObject()->className()));
  if (own != forms.constEnd()) return &*own->widgets.constFind(own->top);
  QWidget* parent = w->parentWidget();
  while (parent != nullptr && parent->objectName().startsWith(QLatin1String("qt_"))) parent = parent->parentWidget();
  for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
    const auto form = forms.constFind(QString::fromLatin1(p->metaObject()->className()));
    if (form == forms.constEnd()) continue;
    const auto entry = form->widgets.constFind(w->objectName());
    if (entry == form->widgets.constEnd() || !w->inherits(entry->cls.toLatin1().constData())) return nullptr;
    const bool underItsParent =
        entry->parent == form->top ? parent == p : parent != nullptr && parent->objectName() == entry->parent;
    return underItsParent ? &*entry : nullptr;
  }
  return nullptr;
}

// The shown widgets of the window (the window too) laid out narrower or lower
// than the minimum their form gives them. A window whose form asks more than
// its screen's available area (the main window on a 1920 x 1080 screen at
// 200 %) is laid out to the screen, its contents with it: it is not judged.
inline QStringList FormSizeFaults(QWidget* window) {
  QStringList faults;
  if (ProgramForms().isEmpty()) return {QStringLiteral("no designer form found under " FORMS_ROOT)};
  const FormWidget* top = FormOf(window);
  if (top != nullptr && window->screen() != nullptr) {
    const QSize room = window->screen()->availableGeometry().size();
    if (top->minimum.width() > room.width() || top->minimum.height() > room.height()) return faults;
  }
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    if (!w->isVisible() || w->window() != window) continue;
    const FormWidget* form = FormOf(w);
    if (form == nullptr || (w->width() >= form->minimum.width() && w->height() >= form->minimum.height())) continue;
    faults << QString("%1 laid out %2x%3, its form gives it at least %4x%5")
                  .arg(w->objectName())
                  .arg(w->width())
                  .arg(w->height())
                  .arg(form->minimum.width())
                  .arg(form->minimum.height());
  }
  return faults;
}

}  // namespace screens
