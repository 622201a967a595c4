// The connections that have not shown the status token yet: anyone on the
// machine can open them, so there are at most a fixed number at once (the
// oldest is shed when another comes, so a newcomer, the program's own among
// them, always gets in; the oldest of those that have sent nothing yet goes
// before any that has, so a burst of silent connections sheds none that is
// sending its request), and each has one deadline from its arrival by which it
// must show what it came for (a whole request head, a connect frame). What it
// showed ends its deadline; it stays counted until it shows the token or goes.
// GUI-thread only.
#pragma once
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <functional>

class WaitingRoom : public QObject {
  Q_OBJECT
 public:
  // shed ends a connection (it is out of the room already when called).
  WaitingRoom(int capacity, int deadline_ms, std::function<void(QObject*)> shed, QObject* parent);

  // Takes a newcomer in, shedding the oldest when the room is full.
  void Admit(QObject* who);
  // who sent its first bytes.
  void Spoke(QObject* who);
  // who showed what its deadline waited for: it stays, without a deadline.
  void EndDeadline(QObject* who);
  // who showed the token, was handed on or went: no longer counted.
  void Leave(QObject* who);
  int size() const { return entries_.size(); }

 private:
  struct Entry {
    QObject* who = nullptr;
    qint64 due_ms = -1;  // on clock_; -1 when its deadline ended
    bool spoke = false;
  };

  // Sheds everyone whose deadline passed, then waits for the next deadline.
  void slotDue();
  void Arm();

  const int capacity_;
  const int deadline_ms_;
  std::function<void(QObject*)> shed_;
  QList<Entry> entries_;  // oldest first, so also by deadline
  QElapsedTimer clock_;
  QTimer timer_;
};
