/*
 * Entries stay in arrival order and share one single-shot timer, set for the first deadline still
 * running. Admit starts it only when it is idle, and slotDue sheds the late ones and sets it
 * again. Leave and EndDeadline edit only the list.
 */
#include "backend/waiting_room.h"

WaitingRoom::WaitingRoom(int capacity, int deadline_ms, std::function<void(QObject*)> shed, QObject* parent)
    : QObject(parent), capacity_(capacity), deadline_ms_(deadline_ms), shed_(std::move(shed)) {
  clock_.start();
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &WaitingRoom::slotDue);
}

void WaitingRoom::Admit(QObject* who) {
  while (!entries_.isEmpty() && entries_.size() >= capacity_) {
    // Index 0 stands when every entry has spoken: of A (spoke) and B (silent) B goes, of two that
    // spoke A goes.
    int oldest = 0;
    for (int i = 0; i < entries_.size(); ++i) {
      if (!entries_[i].spoke) {
        oldest = i;
        break;
      }
    }
    shed_(entries_.takeAt(oldest).who);
  }
  entries_.append({who, clock_.elapsed() + deadline_ms_, false});
  if (!timer_.isActive()) Arm();
}

void WaitingRoom::Spoke(QObject* who) {
  for (Entry& e : entries_) {
    if (e.who == who) e.spoke = true;
  }
}

void WaitingRoom::EndDeadline(QObject* who) {
  for (Entry& e : entries_) {
    if (e.who == who) e.due_ms = -1;
  }
}

void WaitingRoom::Leave(QObject* who) {
  for (int i = 0; i < entries_.size(); ++i) {
    if (entries_[i].who == who) {
      entries_.removeAt(i);
      return;
    }
  }
}

void WaitingRoom::slotDue() {
  const qint64 now = clock_.elapsed();
  // Late entries leave the list before the first shed_ call, so a callback that calls Leave or
  // Admit cannot upset this loop's index.
  QList<QObject*> late;
  for (int i = 0; i < entries_.size();) {
    if (entries_[i].due_ms >= 0 && entries_[i].due_ms <= now) {
      late.append(entries_.takeAt(i).who);
    } else {
      ++i;
    }
  }
  for (QObject* who : late) shed_(who);
  Arm();
}

void WaitingRoom::Arm() {
  // Deadlines follow arrival, so the first one still running is the nearest;
  // a timer that finds it ended early just looks again.
  for (const Entry& e : entries_) {
    if (e.due_ms < 0) continue;
    timer_.start(static_cast<int>(qMax<qint64>(0, e.due_ms - clock_.elapsed())));
    return;
  }
  timer_.stop();
}
