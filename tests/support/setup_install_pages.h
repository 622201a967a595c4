// Test support for whole installer runs: the scripted steps on the installer's
// own pages (a folder tried on the options page, the progress page waited on
// to its end). GUI thread only; users link setup::install.
#pragma once
#include <QDialog>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include "Install/CInstallDlg.h"
#include "Install/CInstallProgressDlg.h"
#include "SetupKit/CHvEdit.h"
#include "support/setup_script.h"

namespace installsupport {

// Presses Install on the options page with the given folder text; the message
// id it shows, 0 for none.
inline int TryFolder(setup::CInstallDlg* page, const QString& text) {
  Shown().clear();
  page->FolderField()->setText(text);
  page->InstallButton()->click();
  return Shown().empty() ? 0 : Shown().back();
}

// Waits on the progress page for its end, keeps its texts, presses its button.
inline void FinishProgress(QDialog* d, QString* step, QString* button) {
  auto* page = static_cast<setup::CInstallProgressDlg*>(d);
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->m_btnFinish->isVisible(); }, 60000));
  *step = page->m_stepText->StaticText();
  *button = page->m_btnFinish->text();
  EXPECT_EQ(page->m_percent->StaticText(), page->Succeeded() ? "100%" : "0%");
  page->m_btnFinish->click();
}

}  // namespace installsupport
