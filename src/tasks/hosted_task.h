// HostedTask<Host, Base>: a task of a family whose host offers more than
// TaskHost (the cloud tasks' CloudTaskHost, the context's own tasks'
// IPCAppContext). Base is one of the framework's task bases; host_ is the same
// object as the base's context_, typed as the family's host. Not owned.
#pragma once
#include <cstdint>
#include <utility>

template <class Host, class Base>
class HostedTask : public Base {
 public:
  // The arguments after the host are the base's own (device, list kind ...).
  template <class... Args>
  explicit HostedTask(int32_t* id_out, Host* host, Args&&... args)
      : Base(id_out, host, std::forward<Args>(args)...), host_(host) {}

 protected:
  Host* host_;  // null only when the task was made without a host
};
