#include "platform/linux/short_slice.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace pellowin::linux_desktop {
namespace {

// The kernel's struct for sched_setattr, which glibc does not declare.
struct SchedAttr {
  std::uint32_t size;
  std::uint32_t policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime;  // for the fair class: the slice
  std::uint64_t deadline;
  std::uint64_t period;
};

// The calling thread's slice set, its policy and nice value kept. 0 asks for the default.
bool SetSlice(std::uint64_t ns) {
  SchedAttr attr{};
  if (syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0) != 0) return false;
  if (attr.policy != SCHED_OTHER) return false;  // a real-time or idle policy stays as set
  attr.size = sizeof attr;
  attr.runtime = ns;
  attr.flags = 0;
  return syscall(SYS_sched_setattr, 0, &attr, 0) == 0;
}

}  // namespace

bool AskForShortSlices() {
  return SetSlice(kShortSliceNs);
}

void UseDefaultSlices() {
  SetSlice(0);
}

long long SliceOf(int tid) {
  SchedAttr attr{};
  if (syscall(SYS_sched_getattr, tid, &attr, sizeof attr, 0) != 0) return -1;
  return static_cast<long long>(attr.runtime);
}

}  // namespace pellowin::linux_desktop
