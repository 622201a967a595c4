#pragma once
// 20 x 20 ring gauge of the computer's CPU load (kind 0) or physical-memory load (kind 1):
// samples 10 ms after construction and then every 5000 ms, draws the value as a coloured
// arc and emits it. A gauge that is not shown does not sample: its timer stops at the
// next time-out and starts again (10 ms) when it is shown, so a hidden gauge never wakes
// the program. The load readers are process-wide and replaceable (tests, the shell).
// GUI thread only.
#include <QTimer>
#include <QWidget>

class DrawPie : public QWidget {
  Q_OBJECT

 public:
  using LoadReader = int (*)();

  DrawPie(QWidget* parent, int kind);

  int value() const { return m_value; }
  int kind() const { return m_kind; }
  const QTimer& samplingTimer() const { return m_timer; }
  // The value a CPU reading is shown as.
  static int shownCpuValue(int reading);
  // Span of the arc in 1/16 degree for a value.
  static int spanFor(int value);
  // nullptr restores the system readers.
  static void setLoadReaders(LoadReader cpu, LoadReader memory);

 signals:
  void updateCPUValue(int iMyValue);
  void updateMemoryValue(int iMyValue);

 public slots:
  void updataProperties();
  // The sampling timer's slot: a sample while shown, else the timer stops.
  void sampleWhileShown();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QTimer m_timer;
  int m_value = 0;
  int m_kind;
  bool m_sampleOnShow = false;
};
