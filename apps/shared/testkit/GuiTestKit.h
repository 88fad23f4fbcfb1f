// What the programs' window tests share: reading a written file, and answering message boxes and
// clicking buttons as the user does.
#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include "shared/gui/BootStatusDlg.h"

namespace guitest {

constexpr int kBoxTimeout = 20000;

inline QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The visible message boxes over the window.
inline QList<QMessageBox*> OpenBoxes(QWidget* owner) {
  QList<QMessageBox*> open;
  for (QMessageBox* box : owner->findChildren<QMessageBox*>())
    if (box->isVisible()) open << box;
  return open;
}

// True when the two files are the same and not empty, a run record's date and time aside (every
// other line of it must agree), and in the checksums the record's: a file written by the window
// against the command line's.
inline bool SameRunFile(const QString& window_path, const QString& cli_path) {
  QByteArray window_bytes = Contents(window_path);
  QByteArray cli_bytes = Contents(cli_path);
  QRegularExpression dated;
  if (window_path.endsWith("Run record.csv")) dated.setPattern("\"date and time\",[^\r\n]*");
  if (window_path.endsWith("Run record.sha256"))
    dated.setPattern("[0-9a-f]{64}  [^\n]*Run record\\.csv\n");
  if (!dated.pattern().isEmpty()) {
    window_bytes = QString::fromUtf8(window_bytes).remove(dated).toUtf8();
    cli_bytes = QString::fromUtf8(cli_bytes).remove(dated).toUtf8();
  }
  return !window_bytes.isEmpty() && window_bytes == cli_bytes;
}

// Answers `count` message boxes with OK, one at a time, and returns their texts; fails when a
// box does not come, when two are open at once, or when one more follows.
inline QStringList AnswerBoxes(QWidget* owner, int count) {
  QStringList texts;
  for (int i = 0; i < count; ++i) {
    if (!QTest::qWaitFor([&] { return !OpenBoxes(owner).isEmpty(); }, kBoxTimeout)) {
      qWarning("message box %d of %d did not come", i + 1, count);
      return texts;
    }
    const QList<QMessageBox*> open = OpenBoxes(owner);
    if (open.size() != 1) qWarning("%d message boxes open at once", int(open.size()));
    texts << open.first()->text();
    open.first()->button(QMessageBox::Ok)->click();
    QTest::qWait(20);
  }
  QTest::qWait(100);
  if (!OpenBoxes(owner).isEmpty())
    texts << "(another box: " + OpenBoxes(owner).first()->text() + ")";
  return texts;
}

// A click on the box or button itself (its indicator and caption), as the user makes it: the
// middle of a wide check box may lie beyond its caption.
inline void Click(QAbstractButton* button) {
  QVERIFY(button != nullptr);
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(6, button->height() / 2));
}

// Waits until the bootstrap's progress window of a run of `iterations` iterations shows progress,
// checks its captions, and presses its Cancel. Callers return when QTest::currentTestFailed().
inline void CancelRunningBootstrap(TBootStatusDlg* progress, int iterations, int timeout) {
  QVERIFY(progress != nullptr);
  // The bar moves during the preparation of the draws too: wait for the iterations.
  QTRY_VERIFY_WITH_TIMEOUT(progress->isVisible() && progress->Bar()->value() > 0 &&
                               progress->ModelLine()->text() == "Running bootstrap iterations",
                           timeout);
  QCOMPARE(progress->windowTitle(), QString("Bootstrapping"));
  QCOMPARE(progress->Bar()->maximum(), iterations);
  QCOMPARE(progress->ModelLine()->text(), QString("Running bootstrap iterations"));
  QVERIFY(progress->IterationLine()->text().startsWith("Iteration: "));
  Click(progress->CancelButton());
}

}  // namespace guitest
