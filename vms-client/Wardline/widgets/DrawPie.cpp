/*
 * Samples a system load on a timer and paints the last value as an arc on a grey ring. Each
 * time-out leads either to a sample, which stores and emits the value, restarts the timer and asks
 * for a repaint, or to a stopped timer that showEvent starts again. Painting only reads the stored
 * value.
 */
#include "widgets/DrawPie.h"

#include <QPainter>
#include <QPainterPath>

#include "platform/sys_info.h"

namespace {

constexpr int kFirstSampleMs = 10;
constexpr int kSampleMs = 5000;
// Qt counts from three o'clock, counter-clockwise, so the arc starts at the bottom.
constexpr int kStartAngle = 4320;  // 270 degrees in 1/16 degree

int systemCpuLoad() {
  static plat::CpuLoadSampler sampler;  // the GUI thread is the one caller
  return plat::sys_cpu_load_percent(&sampler, nullptr);
}

int systemMemoryLoad() { return plat::sys_memory_load_percent(nullptr); }

DrawPie::LoadReader g_cpuReader = &systemCpuLoad;
DrawPie::LoadReader g_memoryReader = &systemMemoryLoad;

}  // namespace

DrawPie::DrawPie(QWidget* parent, int kind) : QWidget(parent), m_kind(kind) {
  setStyleSheet(QStringLiteral("background-color:white"));
  connect(&m_timer, &QTimer::timeout, this, &DrawPie::sampleWhileShown);
  m_timer.start(kFirstSampleMs);
}

void DrawPie::sampleWhileShown() {
  if (isVisible()) {
    updataProperties();
    return;
  }
  m_timer.stop();
  // Without this flag showEvent would leave the stopped timer alone and the gauge would keep its
  // old value.
  m_sampleOnShow = true;
}

void DrawPie::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!m_sampleOnShow) return;
  m_sampleOnShow = false;
  m_timer.start(kFirstSampleMs);
}

void DrawPie::setLoadReaders(LoadReader cpu, LoadReader memory) {
  g_cpuReader = cpu != nullptr ? cpu : &systemCpuLoad;
  g_memoryReader = memory != nullptr ? memory : &systemMemoryLoad;
}

// Raises the reading by a factor per band plus 2, cut to a whole number: 0 shows 2, 30 shows 41,
// and 90 would give 101 but is capped at 100.
int DrawPie::shownCpuValue(int c) {
  if (c <= 15) return c + 2;
  if (c >= 17 && c <= 32) return static_cast<int>(c * 1.3 + 2);
  if (c >= 33 && c <= 64) return static_cast<int>(c * 1.25 + 2);
  return qMin(static_cast<int>(c * 1.1 + 2), 100);  // 16 and above 64
}

// 100 is a full circle of 5760 sixteenths; 50 gives 2880, half of it.
int DrawPie::spanFor(int value) { return static_cast<int>(value * 3.6 * 16); }

void DrawPie::updataProperties() {
  if (m_kind == 0) {
    m_value = shownCpuValue(g_cpuReader());
    emit updateCPUValue(m_value);
  } else if (m_kind == 1) {
    m_value = g_memoryReader();
    emit updateMemoryValue(m_value);
  }
  // Replaces the 10 ms interval of the first sample; a direct call of this slot also restarts the
  // wait.
  m_timer.start(kSampleMs);
  update();
}

void DrawPie::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(Qt::transparent, 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  painter.setPen(pen);
  QPainterPath ring;
  ring.addEllipse(QRectF(0, 0, 20, 20));
  // The path's default odd-even fill turns the inner circle into a hole.
  ring.addEllipse(QRectF(3, 3, 14, 14));
  painter.setBrush(QColor(0x97, 0x97, 0x97));
  painter.drawPath(ring);
  if (m_kind == 0) painter.setBrush(QColor(0x00, 0x91, 0xFF));
  if (m_kind == 1) painter.setBrush(QColor(0x4F, 0xDB, 0xE6));
  const int span = spanFor(m_value);
  painter.drawPie(QRect(0, 0, 20, 20), kStartAngle, span);
  painter.setBrush(QColor(0x20, 0x26, 0x30));
  // Covers the middle of the coloured slice, leaving an arc 3 pixels wide.
  painter.drawPie(QRect(3, 3, 14, 14), kStartAngle, span);
}
