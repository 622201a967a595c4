// The device-search settings dialog on the offscreen platform against a fake
// context: the read fills the rows, rows are added and deleted with their
// numbers, the form is validated before anything is sent, and a save closes
// the dialog only when it really succeeded.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "fake_settings_context.h"
#include "resources/IPCStringConstant.h"
#include "shell/QtLeakSuppressions.h"
#include "shell/mainwindow/WardlineRules.h"
#include "shell/settings/NetworkSettingDialog.h"
#include "support/key_typing.h"
#include "widgets/HvComboInputIpLineEdit.h"
#include "widgets/HvInputIpLineEdit.h"

namespace {
using settings_test::Answer;
using settings_test::FakeSettingsContext;

const int64_t kA1 = 3232235521;  // 192.168.0.1
const int64_t kA2 = 3232235620;  // 192.168.0.100
const int64_t kB1 = 167772161;   // 10.0.0.1
const int64_t kB2 = 167772170;   // 10.0.0.10

// Types a text into the octet fields as a user would ("192.168.1" leaves the last empty).
void Type(HvInputIpLineEdit* edit, const QString& text) {
  edit->clearIp();
  QStringList parts = text.isEmpty() ? QStringList() : text.split('.');
  for (int i = 0; i < parts.size() && i < 4; ++i) edit->octetField(i)->setText(parts[i]);
}

class NetworkDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_test::EnsureApp();
    settings_test::DrainToasts();
    dialog.reset();
    ctx = FakeSettingsContext();
    dialog.reset(new NetworkSettingDialog(nullptr));
    dialog->setRequests(&ctx);
  }
  void TearDown() override {
    dialog.reset();
    settings_test::DrainToasts();
  }
  // Shows the dialog and answers its read with the fake's record.
  void OpenWith(bool isDefault, std::vector<int64_t> starts, std::vector<int64_t> ends) {
    ctx.config.isDefault = isDefault;
    ctx.config.starts = std::move(starts);
    ctx.config.ends = std::move(ends);
    dialog->show();
    ASSERT_NE(dialog->getRequestId(), 0);
    Answer(dialog->getRequestId(), 0);
    ASSERT_EQ(dialog->getRequestId(), 0);
  }
  QPushButton* button(const char* name) { return dialog->findChild<QPushButton*>(name); }
  QRadioButton* radio(const char* name) { return dialog->findChild<QRadioButton*>(name); }
  QString toast() { return settings_test::ShownToast(); }

  FakeSettingsContext ctx;
  std::unique_ptr<NetworkSettingDialog> dialog;
};

TEST_F(NetworkDialog, ReadFillsRowsOrShowsTheDefaultLayout) {
  OpenWith(false, {kA1, kB1, kA1}, {kA2, kB2, kA2});
  EXPECT_EQ(ctx.vmsIds.at(0), kHvVmsId);
  EXPECT_EQ(dialog->height(), NetworkSettingDialog::kManualHeight);
  EXPECT_EQ(dialog->height(), 429);
  EXPECT_TRUE(radio("btnManual")->isChecked());
  EXPECT_EQ(dialog->firstRow()->rangeNumber(), 1);
  EXPECT_EQ(dialog->firstRow()->startAddress(), kA1);
  EXPECT_EQ(dialog->firstRow()->endAddress(), kA2);
  QList<HvComboInputIpLineEdit*> rows = dialog->addedRows();
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0]->rangeNumber(), 2);
  EXPECT_EQ(rows[1]->rangeNumber(), 3);
  EXPECT_EQ(rows[0]->startAddress(), kB1);
  EXPECT_EQ(rows[0]->endAddress(), kB2);
  EXPECT_TRUE(button("btnOK")->isEnabled());

  NetworkSettingDialog other(nullptr);
  other.setRequests(&ctx);
  ctx.config = ShellNetworkConfig();
  other.show();
  Answer(other.getRequestId(), 0);
  EXPECT_EQ(other.height(), 223);
  EXPECT_TRUE(other.findChild<QRadioButton*>("btnDefault")->isChecked());
  EXPECT_TRUE(other.addedRows().isEmpty());
}

TEST_F(NetworkDialog, AnotherRequestIdChangesNothing) {
  ctx.config.isDefault = false;
  ctx.config.starts = {kA1};
  ctx.config.ends = {kA2};
  dialog->show();
  int32_t id = dialog->getRequestId();
  Answer(id + 7, 0);
  EXPECT_EQ(dialog->getRequestId(), id);
  EXPECT_EQ(dialog->height(), 223);
  Answer(id, 0);  // the same answer with the right id does act
  EXPECT_EQ(dialog->height(), 429);
}

// The add button stands right under the last range row whatever the number of
// rows: the scroll area's spare height lies below it, never between.
TEST_F(NetworkDialog, TheAddButtonFollowsTheLastRowWithNoGap) {
  OpenWith(false, {kA1}, {kA2});
  QPushButton* add = button("btnIPSecAddMoreAddress");
  for (int rows = 1; rows <= 4; ++rows) {
    SCOPED_TRACE(rows);
    if (rows > 1) add->click();
    QWidget* last = dialog->addedRows().isEmpty() ? static_cast<QWidget*>(dialog->firstRow())
                                                  : static_cast<QWidget*>(dialog->addedRows().last());
    // A new row shows on a queued call, then the layouts settle on their posted
    // requests, the scroll area's content last.
    QWidget* content = dialog->findChild<QWidget*>("scrollAreaWidgetContents");
    QWidget* holder = dialog->findChild<QWidget*>("IPSecGatewayWidget");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return last->isVisible() && holder->sizeHint().height() == (rows - 1) * last->height() &&
                 holder->height() >= holder->sizeHint().height() &&
                 content->height() >= content->minimumSizeHint().height();
        },
        5000));
    const int lastBottom = last->mapTo(dialog.get(), QPoint(0, last->height())).y();
    const int addTop = add->parentWidget()->mapTo(dialog.get(), QPoint(0, 0)).y();
    EXPECT_GE(addTop, lastBottom);
    EXPECT_LE(addTop - lastBottom, 4);
    EXPECT_TRUE(add->isVisible());
  }
}

TEST_F(NetworkDialog, AddStopsAt99RowsAndDeleteRenumbers) {
  OpenWith(false, {}, {});
  QPushButton* add = button("btnIPSecAddMoreAddress");
  for (int i = 0; i < 98; ++i) add->click();
  EXPECT_TRUE(add->isEnabled());
  add->click();
  EXPECT_EQ(dialog->addedRows().size(), 99);
  EXPECT_EQ(dialog->addedRows().last()->rangeNumber(), 100);
  EXPECT_FALSE(add->isEnabled());

  // Back to rows 2, 3, 4; deleting row 2 leaves 2 and 3 and enables Add again.
  NetworkSettingDialog small(nullptr);
  small.setRequests(&ctx);
  QPushButton* smallAdd = small.findChild<QPushButton*>("btnIPSecAddMoreAddress");
  for (int i = 0; i < 3; ++i) smallAdd->click();
  QList<HvComboInputIpLineEdit*> rows = small.addedRows();
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0]->rangeNumber(), 2);
  EXPECT_EQ(rows[2]->rangeNumber(), 4);
  smallAdd->setEnabled(false);
  rows[0]->deleteButton()->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QList<HvComboInputIpLineEdit*> left = small.addedRows();
  ASSERT_EQ(left.size(), 2);
  EXPECT_EQ(left[0], rows[1]);
  EXPECT_EQ(left[0]->rangeNumber(), 2);
  EXPECT_EQ(left[1]->rangeNumber(), 3);
  EXPECT_TRUE(smallAdd->isEnabled());
  smallAdd->click();  // the next row follows on
  EXPECT_EQ(small.addedRows().last()->rangeNumber(), 4);
}

TEST_F(NetworkDialog, InvalidFormsSendNothing) {
  struct Case {
    const char* name;
    const char* start;
    const char* end;
    const char* key;  // text expected under the first row's start editor, or null
  } cases[] = {
      {"invalid start", "192.168.1", "192.168.1.10", IPCStringConstant::IPCAPP_SETTING_NET_SET_IPERROR},
      {"end empty", "192.168.1.1", "", nullptr},
      {"start after end", "192.168.1.20", "192.168.1.10", IPCStringConstant::IPCAPP_SETTING_NET_SET_IPSTARTERROR},
      {"all empty", "", "", IPCStringConstant::IPCAPP_SETTING_NET_SET_IPEMPTYERROR},
  };
  OpenWith(false, {}, {});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(dialog->firstRow()->startEdit(), c.start);
    Type(dialog->firstRow()->endEdit(), c.end);
    button("btnOK")->click();
    EXPECT_TRUE(ctx.setCalls.empty());
    EXPECT_EQ(dialog->setRequestId(), 0);
    if (c.key != nullptr) {
      EXPECT_EQ(dialog->firstRow()->startError()->text(), IPCStringConstant::tr(c.key));
    } else {
      EXPECT_EQ(dialog->firstRow()->endError()->text(),
                IPCStringConstant::tr(IPCStringConstant::IPCAPP_SETTING_NET_SET_IPEMPTYERROR));
    }
  }
  // An invalid added row stops the save even when the first row is fine.
  dialog->firstRow()->setRange(static_cast<quint32>(kA1), static_cast<quint32>(kA2));
  button("btnIPSecAddMoreAddress")->click();
  Type(dialog->addedRows()[0]->startEdit(), "10.0.0.9");
  Type(dialog->addedRows()[0]->endEdit(), "10.0.0.1");
  button("btnSearch")->click();
  EXPECT_TRUE(ctx.setCalls.empty());
}

TEST_F(NetworkDialog, SaveSendsTheRangesInOrderSkippingEmptyRows) {
  OpenWith(false, {}, {});
  QPushButton* add = button("btnIPSecAddMoreAddress");
  add->click();
  add->click();
  add->click();
  dialog->addedRows()[0]->setRange(static_cast<quint32>(kB1), static_cast<quint32>(kB2));
  dialog->addedRows()[2]->setRange(static_cast<quint32>(kA1), static_cast<quint32>(kA2));
  button("btnOK")->click();  // the first row and row 3 are empty
  ASSERT_EQ(ctx.setCalls.size(), 1u);
  EXPECT_FALSE(ctx.setCalls[0].isDefault);
  EXPECT_EQ(ctx.setCalls[0].starts, (std::vector<int64_t>{kB1, kA1}));
  EXPECT_EQ(ctx.setCalls[0].ends, (std::vector<int64_t>{kB2, kA2}));
  EXPECT_NE(dialog->setRequestId(), 0);

  radio("btnDefault")->setChecked(true);
  EXPECT_EQ(dialog->height(), 223);
  button("btnOK")->click();
  ASSERT_EQ(ctx.setCalls.size(), 2u);
  EXPECT_TRUE(ctx.setCalls[1].isDefault);
  EXPECT_TRUE(ctx.setCalls[1].starts.empty());
  EXPECT_TRUE(ctx.setCalls[1].ends.empty());
}

TEST_F(NetworkDialog, SaveResults) {
  struct Case {
    const char* name;
    bool refresh;
    int32_t messageCode;  // the request's own result
    int32_t state;        // the back end's code as the context keeps it
    bool closes;
    int reloads;
    QString toast;
  } cases[] = {
      {"save and refresh succeeds", true, 0, 0, true, 1,
       IPCStringConstant::tr("IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS")},
      {"save succeeds", false, 0, 0, true, 0, IPCStringConstant::tr("IPCAPP_SETTING_SAVE_EXTERNAL_DATA_PATH_SUCCESS")},
      {"too many addresses", true, -10, -80423, false, 0, IPCStringConstant::tr("IPCAPP_SETTING_NET_SET_IPMAXERROR")},
      {"time-out leaves the state pending", true, -2, kNetworkConfigStatePending, false, 0,
       IPCStringConstant::tr("CONNECTION_TIME_OUT")},
      {"network failure with a stale 0", true, -5, 0, false, 0, QString("Unknown Error -5.")},
      {"refused by the back end", false, -10, -80001, false, 0, QString("Unknown Error -10.")},
      {"ok message but no code read", false, 0, kNetworkConfigStatePending, false, 0, QString("Unknown Error -1.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    OpenWith(false, {kA1}, {kA2});
    QSignalSpy reloads(dialog.get(), SIGNAL(signalReloadWeb()));
    button(c.refresh ? "btnSearch" : "btnOK")->click();
    ASSERT_EQ(ctx.setCalls.size(), 1u);
    EXPECT_EQ(ctx.setCalls[0].starts, (std::vector<int64_t>{kA1}));
    ctx.state = c.state;
    Answer(dialog->setRequestId(), c.messageCode);
    EXPECT_EQ(dialog->isVisible(), !c.closes);
    EXPECT_EQ(reloads.count(), c.reloads);
    EXPECT_EQ(toast(), c.toast);
    EXPECT_EQ(dialog->firstRow()->startAddress(), kA1);  // rows kept when it stays open
    TearDown();
  }
}

TEST_F(NetworkDialog, TooManyAddressesClearsTheRefreshFlag) {
  OpenWith(false, {kA1}, {kA2});
  QSignalSpy reloads(dialog.get(), SIGNAL(signalReloadWeb()));
  button("btnSearch")->click();
  ctx.state = -80423;
  Answer(dialog->setRequestId(), -10);
  button("btnOK")->click();  // a plain save after that must not reload
  ctx.state = 0;
  Answer(dialog->setRequestId(), 0);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(reloads.count(), 0);
}

TEST_F(NetworkDialog, FailedReadKeepsSaveDisabled) {
  struct Case {
    const char* name;
    int32_t messageCode;
    int32_t recordCode;
    QString toast;
  } cases[] = {
      {"back end down", -5, 0, QString("Unknown Error -5.")},
      {"time-out", -2, 0, IPCStringConstant::tr("CONNECTION_TIME_OUT")},
      {"refused by the back end", 0, -80001, QString("Unknown Error -80001.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // A stale custom record that a failed read must not show or write back.
    ctx.config.isDefault = true;
    ctx.config.errorCode = c.recordCode;
    dialog->show();
    Answer(dialog->getRequestId(), c.messageCode);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isEnabled());  // the busy overlay is gone
    EXPECT_EQ(toast(), c.toast);
    EXPECT_FALSE(button("btnOK")->isEnabled());
    EXPECT_FALSE(button("btnSearch")->isEnabled());
    dialog->saveNetworkConfig();
    EXPECT_TRUE(ctx.setCalls.empty());
    TearDown();
  }
  // A read that cannot even be sent says so and sends nothing later either.
  SetUp();
  ctx.postFails = true;
  dialog->show();
  EXPECT_EQ(dialog->getRequestId(), 0);
  EXPECT_FALSE(button("btnOK")->isEnabled());
  EXPECT_EQ(toast(), QString("Unknown Error -1."));
}

TEST_F(NetworkDialog, CancelAndCloseOnlyClose) {
  for (const char* name : {"btnCancel", "btnClose"}) {
    SCOPED_TRACE(name);
    OpenWith(true, {}, {});
    button(name)->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(ctx.setCalls.empty());
  }
}

// Clicks into the first octet of an address editor, as a person does, and
// types the address there, into whichever field holds the focus as it goes.
void TypeAddress(HvInputIpLineEdit* edit, const QString& address) {
  QTest::mouseClick(edit->octetField(0), Qt::LeftButton);
  for (QChar c : address) QTest::keyClick(testsupport::KeyboardTarget(edit->window()), c.toLatin1());
}

// Network Settings -> Custom, a range typed into the first row, then Return
// (or Enter) in the field that holds the focus, the end address's last
// octet: the range typed is saved, as by Save; what cannot be saved stays on
// the form with the row's own message, and nothing is sent.
TEST_F(NetworkDialog, ReturnInARangeFieldSavesWhatWasTyped) {
  const struct {
    const char* name;
    bool readOk;
    const char* start;
    const char* end;
    Qt::Key key;
    bool sent;
  } cases[] = {
      {"a range", true, "192.168.1.10", "192.168.1.20", Qt::Key_Return, true},
      {"a range, keypad Enter", true, "192.168.1.10", "192.168.1.20", Qt::Key_Enter, true},
      {"start after end", true, "192.168.1.20", "192.168.1.10", Qt::Key_Return, false},
      {"the setting could not be read", false, "192.168.1.10", "192.168.1.20", Qt::Key_Return, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ctx.config = ShellNetworkConfig();
    dialog->show();
    Answer(dialog->getRequestId(), c.readOk ? 0 : -5);
    settings_test::DrainToasts();
    QTest::mouseClick(radio("btnManual"), Qt::LeftButton);
    ASSERT_TRUE(radio("btnManual")->isChecked());
    TypeAddress(dialog->firstRow()->startEdit(), QString::fromLatin1(c.start));
    TypeAddress(dialog->firstRow()->endEdit(), QString::fromLatin1(c.end));
    const QString at =
        testsupport::KeyAfterTabs(dialog.get(), 0, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_EQ(at, QString("QLineEdit ipOctet4"));
    EXPECT_TRUE(dialog->isVisible());  // until the back end answers
    EXPECT_EQ(dialog->firstRow()->startEdit()->ipText(), QString::fromLatin1(c.start));
    EXPECT_EQ(dialog->firstRow()->endEdit()->ipText(), QString::fromLatin1(c.end));
    if (c.sent) {
      ASSERT_EQ(ctx.setCalls.size(), 1u);
      EXPECT_FALSE(ctx.setCalls[0].isDefault);
      EXPECT_EQ(ctx.setCalls[0].starts, (std::vector<int64_t>{3232235786}));  // 192.168.1.10
      EXPECT_EQ(ctx.setCalls[0].ends, (std::vector<int64_t>{3232235796}));    // 192.168.1.20
      ctx.state = 0;  // the back end took it
      Answer(dialog->setRequestId(), 0);
      EXPECT_FALSE(dialog->isVisible());
    } else {
      EXPECT_TRUE(ctx.setCalls.empty());
      EXPECT_EQ(dialog->firstRow()->startError()->text(),
                c.readOk ? IPCStringConstant::tr(IPCStringConstant::IPCAPP_SETTING_NET_SET_IPSTARTERROR) : QString());
    }
    TearDown();
  }
}

// Tab goes where a person reads: the mode buttons, each range row in its
// order, the add button, then Save and Refresh, Save and Cancel; the title
// bar's close button is no stop (Escape is its key) and never the default.
TEST_F(NetworkDialog, TabFollowsTheFormAndTheCloseButtonIsNoStop) {
  OpenWith(false, {kA1, kB1}, {kA2, kB2});
  QPushButton* close = button("btnClose");
  EXPECT_EQ(close->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(close->isDefault());
  EXPECT_FALSE(close->autoDefault());
  EXPECT_TRUE(button("btnOK")->isDefault());
  QWidget* first = testsupport::KeyboardTarget(dialog.get());
  QStringList stops;
  QWidget* w = first;
  do {
    // Named by the row and the editor it belongs to, if any.
    QString name = w->objectName();
    for (QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
      if (qobject_cast<HvInputIpLineEdit*>(p) != nullptr) name = p->objectName() + "/" + name;
      if (auto* row = qobject_cast<HvComboInputIpLineEdit*>(p)) {
        name = QString("row %1 %2").arg(row->rangeNumber()).arg(name);
        break;
      }
    }
    stops << name;
    QTest::keyClick(w, Qt::Key_Tab);
    w = QApplication::focusWidget();
  } while (w != first && stops.size() < 40);
  QStringList rowStops = {"startIpLineEdit", "endIpLineEdit"};
  for (const char* editor : {"startIpLineEdit", "endIpLineEdit"}) {
    for (int i = 1; i <= 4; ++i)
      rowStops.insert(rowStops.indexOf(editor) + i, QString("%1/ipOctet%2").arg(editor).arg(i));
  }
  // (Tab stops once in the mode pair, Qt's way with a group of radio buttons.)
  QStringList expected = {"btnIPSecAddMoreAddress", "btnSearch", "btnOK", "btnCancel", "btnDefault"};
  for (int row = 1; row <= 2; ++row) {
    for (const QString& stop : rowStops) expected << QString("row %1 %2").arg(row).arg(stop);
  }
  expected << "scrollArea";
  EXPECT_EQ(stops.join(", ").toStdString(), expected.join(", ").toStdString());
}

}  // namespace
