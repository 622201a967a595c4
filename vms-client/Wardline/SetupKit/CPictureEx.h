// A picture control that animates a multi-frame GIF on a thread of its own.
// The GIF is cut into single-frame GIFs by our walker, each decoded once; the
// frame thread composes them on a canvas by their disposal methods and delays.
// Other formats (and one-frame GIFs) show still. The canvas is shared between
// the frame thread and painting under canvas_lock_; the frames are fixed while
// the thread runs (Unload stops it first). GUI thread for everything but the
// frame thread's own loop.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "SetupKit/GifWalker.h"

namespace setup {

class CPictureEx : public QWidget {
  Q_OBJECT
 public:
  struct FrameInfo {
    QImage picture;
    int32_t left, top, width, height;
    int32_t delay;  // hundredths of a second (-1: none given)
    uint32_t disposal;
  };

  explicit CPictureEx(QWidget* parent = nullptr);
  ~CPictureEx() override;

  // GIF 105 of the program's resources.
  bool LoadGifResource();
  bool LoadFromMemory(const QByteArray& data);
  // Starts the frame thread for two or more frames (returns false then, as the
  // still case is the one that renders here); a still picture is drawn once.
  bool StartAnimation();
  void StopAnimation();
  void Unload();

  // One turn of the frame loop without waiting: draw the current frame, then
  // dispose it and move on. The frame thread runs this between its waits.
  void StepFrame();
  // Milliseconds a frame stays: delay x 10, or 100 below 5 hundredths.
  static int FrameDelayMs(int32_t delay);

  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int CurrentFrame() const { return current_frame_; }
  bool IsThreadRunning() const;
  QImage Canvas() const;
  QSize PictureSize() const { return picture_size_; }

  uint32_t m_crClear = 0xFFFFFF;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  bool PrepareCanvas(int cx, int cy);
  void DrawFrame(const FrameInfo& f);
  void DisposeFrame(const FrameInfo& f);
  // The frame thread's entry and its loop: draws each frame, waits its delay,
  // disposes it, until StopAnimation.
  static void AnimationThreadProc(CPictureEx* self);
  void RunAnimation();

  QSize picture_size_;
  bool is_gif_ = false;
  bool canvas_ready_ = false;
  int current_frame_ = 0;
  QImage still_;
  std::vector<FrameInfo> frames_;

  mutable std::mutex canvas_lock_;
  QImage canvas_;  // guarded by canvas_lock_
  QImage saved_;   // guarded by canvas_lock_: the area under a disposal-3 frame

  mutable std::mutex stop_lock_;
  std::condition_variable stop_cv_;
  bool exit_ = false;     // guarded by stop_lock_
  bool running_ = false;  // guarded by stop_lock_
  std::thread thread_;
};

}  // namespace setup
