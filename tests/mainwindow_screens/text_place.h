// Where a control draws its text and how wide that text is, as drawn: the
// rectangle its style lays the text out in (a label's contents less its
// margin and indent, a button's contents less its frame, padding and icon, a
// radio button's or check box's contents right of its indicator, a list's edit
// field) against the text's own width in the font the control draws it with.
// A text wider than its place is cut, whatever size hint its layout was given.
#pragma once
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>
#include <typeinfo>

namespace screens {

// A text's place in its control and the width it takes there (both 0 where
// the control draws no single-line text: an empty one, a picture, a wrapped
// label, which HeightFaults looks at).
struct TextPlace {
  int room = 0;
  int width = 0;
};

// A label's text: plain in its font, rich as its document lays it out in it.
inline TextPlace LabelTextPlace(const QLabel* label) {
  const QString text = label->text();
  if (text.isEmpty() || label->wordWrap() || !label->pixmap(Qt::ReturnByValue).isNull() || label->movie() != nullptr)
    return {};
  int indent = label->indent();
  if (indent < 0) indent = label->frameWidth() > 0 ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  const int room = label->contentsRect().width() - 2 * label->margin() - indent;
  const bool rich =
      label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
  if (!rich) return {room, label->fontMetrics().size(Qt::TextExpandTabs, text).width()};
  QTextDocument document;
  document.setDefaultFont(label->font());
  document.setDocumentMargin(0);
  document.setHtml(text);
  return {room, static_cast<int>(std::ceil(document.idealWidth()))};
}

// A button's option as the button gives it to its style (its initStyleOption
// is not public), in the state asked for: at rest or with the keyboard focus.
inline QStyleOptionButton ButtonOption(const QAbstractButton* button, bool focused) {
  QStyleOptionButton option;
  option.initFrom(button);
  option.text = button->text();
  option.icon = button->icon();
  option.iconSize = button->iconSize();
  option.state &= ~QStyle::State_HasFocus;
  if (focused) option.state |= QStyle::State_HasFocus;
  if (button->isDown()) option.state |= QStyle::State_Sunken;
  option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
  if (auto* push = qobject_cast<const QPushButton*>(button)) {
    if (push->isFlat()) option.features |= QStyleOptionButton::Flat;
    if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
    if (push->autoDefault()) option.features |= QStyleOptionButton::AutoDefaultButton;
    if (push->isDefault()) option.features |= QStyleOptionButton::DefaultButton;
    if (!push->isFlat() && !button->isDown()) option.state |= QStyle::State_Raised;
  }
  return option;
}

// A button's text: in the contents rectangle its style gives the button (the
// style sheet's border and padding, the indicator and its spacing taken),
// less the icon beside the text; its width in the button's font, the
// mnemonic's ampersand not drawn.
inline TextPlace ButtonTextPlace(const QAbstractButton* button, bool focused) {
  if (button->text().isEmpty()) return {};
  const QStyleOptionButton option = ButtonOption(button, focused);
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QRadioButton*>(button) != nullptr) contents = QStyle::SE_RadioButtonContents;
  if (qobject_cast<const QCheckBox*>(button) != nullptr) contents = QStyle::SE_CheckBoxContents;
  int room = button->style()->subElementRect(contents, &option, button).width();
  if (!option.icon.isNull()) room -= option.iconSize.width() + 4;
  if (option.features & QStyleOptionButton::HasMenu)
    room -= button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
  return {room, button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width()};
}

// A list's shown entry, in its edit field. Only a plain QComboBox: a
// subclass may draw its entry otherwise (the folder chooser's elides a long
// folder in the middle).
inline TextPlace ListTextPlace(const QComboBox* list) {
  if (typeid(*list) != typeid(QComboBox) || list->currentText().isEmpty() || list->isEditable()) return {};
  QStyleOptionComboBox option;
  option.initFrom(list);
  option.currentText = list->currentText();
  option.currentIcon = list->itemIcon(list->currentIndex());
  option.iconSize = list->iconSize();
  int room = list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list).width();
  if (!option.currentIcon.isNull()) room -= option.iconSize.width() + 4;
  return {room, list->fontMetrics().horizontalAdvance(list->currentText())};
}

// The place of the control's text in its present state; for a control that
// takes the keyboard focus, the narrower of that and its place while focused
// (a focus frame the style sheet draws narrows it).
inline TextPlace DrawnTextPlace(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) return LabelTextPlace(label);
  if (auto* list = qobject_cast<const QComboBox*>(w)) return ListTextPlace(list);
  auto* button = qobject_cast<const QAbstractButton*>(w);
  if (button == nullptr) return {};
  TextPlace place = ButtonTextPlace(button, button->hasFocus());
  if (button->focusPolicy() != Qt::NoFocus) {
    const TextPlace focused = ButtonTextPlace(button, true);
    if (focused.room < place.room) place = focused;
  }
  return place;
}

}  // namespace screens
