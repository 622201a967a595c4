// X errors about another client's windows, kept out of the terminal.
//
// The program embeds this window in one of its own and may take its windows
// down at any moment (its exit, a container it drops). The toolkit walks up
// from this window to the root now and then (its frame margins); an ancestor
// that belongs to the program and goes between two steps of that walk is an
// error X reports to this process, though nothing here went wrong. Errors
// about this process's own resources are still printed.
#pragma once
#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <memory>

class ForeignWindowErrors : public QAbstractNativeEventFilter {
 public:
  // base and mask: the resource-id range the X server gave this connection.
  ForeignWindowErrors(uint32_t base, uint32_t mask) : base_(base), mask_(mask) {}

  // The filter installed on the application when it runs on X (the caller
  // keeps it for as long as the application runs); none otherwise.
  static std::unique_ptr<ForeignWindowErrors> InstallOnX();

  // True for a BadWindow error about a window outside [base, base|mask].
  static bool IsForeignWindowError(const void* event, uint32_t base, uint32_t mask);

  bool nativeEventFilter(const QByteArray& type, void* message, long* result) override;

 private:
  uint32_t base_;
  uint32_t mask_;
};
