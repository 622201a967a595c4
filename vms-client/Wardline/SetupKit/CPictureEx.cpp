/*
 * Turns GIF or other image bytes into either one still picture or a list of frames, and composes
 * them on an off-screen canvas that paintEvent copies to the widget. Loading comes first, since it
 * creates the canvas without which StartAnimation does nothing. With two or more frames a thread
 * then draws, waits and disposes in a loop until StopAnimation ends it. The canvas and the stop
 * flags have a lock each, while frames_ and current_frame_ have none and rely on the thread being
 * stopped before they change elsewhere.
 */
#include "SetupKit/CPictureEx.h"

#include <QFile>
#include <QMetaObject>
#include <QPainter>

#include <chrono>

#include "SetupKit/HvDraw.h"
#include "SetupKit/SetupUtils.h"

namespace setup {

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {}

CPictureEx::~CPictureEx() { Unload(); }

// A delay of 5 gives 50 ms, while 4, 0 and -1 all give 100 ms, so a frame without a usable delay
// cannot make the loop spin.
int CPictureEx::FrameDelayMs(int32_t delay) { return delay >= 5 ? delay * 10 : 100; }

bool CPictureEx::LoadGifResource() {
  QFile res(SetupResourcePath(105, QStringLiteral("GIF")));
  if (!res.open(QIODevice::ReadOnly)) return false;
  return LoadFromMemory(res.readAll());
}

bool CPictureEx::LoadFromMemory(const QByteArray& data) {
  // The old picture goes before the new data is looked at, so a failed load does not bring it
  // back.
  Unload();
  GifWalker walker;
  if (walker.Load(data)) {
    is_gif_ = true;
    picture_size_ = QSize(walker.Width(), walker.Height());
    int count = walker.CountFrames();
    if (count == 0) return false;
    if (count == 1) {
      still_ = QImage::fromData(data, "GIF");
      if (still_.isNull()) return false;
    } else {
      for (const GifFrame& g : walker.ExtractFrames()) {
        QImage img = QImage::fromData(g.block, "GIF");
        // A frame that does not decode is left out and the rest still play; the load fails only
        // when none is left.
        if (img.isNull()) continue;
        frames_.push_back({img, g.left, g.top, g.width, g.height, g.delay, g.disposal});
      }
      if (frames_.empty()) return false;
    }
  } else {
    still_ = QImage::fromData(data);
    if (still_.isNull()) return false;
    picture_size_ = still_.size();
  }
  return PrepareCanvas(picture_size_.width(), picture_size_.height());
}

bool CPictureEx::PrepareCanvas(int cx, int cy) {
  if (cx <= 0 || cy <= 0) return false;
  resize(cx, cy);
  m_crClear = 0xFFFFFF;
  std::lock_guard<std::mutex> guard(canvas_lock_);
  canvas_ = QImage(cx, cy, QImage::Format_ARGB32_Premultiplied);
  canvas_.fill(palette().color(QPalette::Window));
  canvas_ready_ = true;
  return true;
}

bool CPictureEx::StartAnimation() {
  if (!canvas_ready_) return false;
  if (frames_.size() >= 2) {
    std::lock_guard<std::mutex> guard(stop_lock_);
    // Assigning to a std::thread that is still joinable ends the program, so a second start must
    // stop here. running_ stays true until StopAnimation has joined the thread.
    if (running_) return false;
    exit_ = false;
    running_ = true;
    thread_ = std::thread(&CPictureEx::AnimationThreadProc, this);
    return false;
  }
  if (still_.isNull()) return false;
  {
    std::lock_guard<std::mutex> guard(canvas_lock_);
    QPainter p(&canvas_);
    p.drawImage(QRect(QPoint(0, 0), picture_size_), still_);
  }
  update();
  return true;
}

void CPictureEx::StopAnimation() {
  {
    // Setting the flag under the lock keeps the frame thread from missing the wake-up between its
    // check of exit_ and its wait. The lock is released before the join because the thread needs
    // it to return from that wait.
    std::lock_guard<std::mutex> guard(stop_lock_);
    exit_ = true;
  }
  stop_cv_.notify_all();
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> guard(stop_lock_);
  exit_ = false;
  running_ = false;
}

bool CPictureEx::IsThreadRunning() const {
  std::lock_guard<std::mutex> guard(stop_lock_);
  return running_;
}

void CPictureEx::Unload() {
  StopAnimation();
  frames_.clear();
  still_ = QImage();
  {
    std::lock_guard<std::mutex> guard(canvas_lock_);
    canvas_ = QImage();
    saved_ = QImage();
  }
  canvas_ready_ = false;
  is_gif_ = false;
  picture_size_ = QSize();
  current_frame_ = 0;
  m_crClear = 0xFFFFFF;
}

void CPictureEx::DrawFrame(const FrameInfo& f) {
  std::lock_guard<std::mutex> guard(canvas_lock_);
  QRect r(f.left, f.top, f.width, f.height);
  // The area has to be saved before the frame is painted over it; DisposeFrame puts it back.
  if (f.disposal == 3) saved_ = canvas_.copy(r);
  QPainter p(&canvas_);
  p.drawImage(r, f.picture, QRect(f.left, f.top, f.width, f.height));
}

void CPictureEx::DisposeFrame(const FrameInfo& f) {
  std::lock_guard<std::mutex> guard(canvas_lock_);
  QRect r(f.left, f.top, f.width, f.height);
  QPainter p(&canvas_);
  if (f.disposal == 2) {
    p.fillRect(r, ColorFromRef(m_crClear));
  } else if (f.disposal == 3 && !saved_.isNull()) {
    // Source mode replaces the pixels, alpha included. With the default blending, transparent
    // parts of the saved area would leave the frame visible.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(r.topLeft(), saved_);
    saved_ = QImage();
  }
}

// RunAnimation goes through the same sequence with a wait between drawing and disposing. Call this
// only while that thread is stopped, because current_frame_ is not locked.
void CPictureEx::StepFrame() {
  if (frames_.empty()) return;
  const FrameInfo& f = frames_[static_cast<size_t>(current_frame_)];
  DrawFrame(f);
  DisposeFrame(f);
  if (++current_frame_ >= static_cast<int>(frames_.size())) {
    current_frame_ = 0;
    std::lock_guard<std::mutex> guard(canvas_lock_);
    canvas_.fill(ColorFromRef(m_crClear));
  }
}

void CPictureEx::AnimationThreadProc(CPictureEx* self) { self->RunAnimation(); }

void CPictureEx::RunAnimation() {
  for (;;) {
    const FrameInfo& f = frames_[static_cast<size_t>(current_frame_)];
    DrawFrame(f);
    // Widgets may only be touched on the GUI thread, so the repaint is queued to it instead of
    // being called from here.
    QMetaObject::invokeMethod(this, "update", Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(stop_lock_);
    // The wait returns true only when exit_ is set, and the loop then ends with the current frame
    // still on the canvas. A timeout returns false and goes on to the disposal.
    if (stop_cv_.wait_for(lock, std::chrono::milliseconds(FrameDelayMs(f.delay)), [this] { return exit_; })) break;
    lock.unlock();
    DisposeFrame(f);
    if (++current_frame_ >= static_cast<int>(frames_.size())) {
      current_frame_ = 0;
      std::lock_guard<std::mutex> guard(canvas_lock_);
      canvas_.fill(ColorFromRef(m_crClear));
    }
  }
}

QImage CPictureEx::Canvas() const {
  std::lock_guard<std::mutex> guard(canvas_lock_);
  // The deep copy lets painting work on its own pixels, so the frame thread is held up for the
  // copy alone.
  return canvas_.copy();
}

void CPictureEx::paintEvent(QPaintEvent*) {
  QImage copy = Canvas();
  if (copy.isNull()) return;
  QPainter p(this);
  p.drawImage(0, 0, copy);
}

}  // namespace setup
