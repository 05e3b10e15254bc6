#pragma once
// The program's threads wake for short bursts of work at a given instant: the tick, the
// alarm's first samples, the call to logind. Asking the scheduler for short slices lets such a
// wake-up preempt a CPU busy with long-running work instead of waiting out its slice, while the
// thread's fair share stays what it was. Custom slices came with Linux 6.12; older kernels
// accept the request and change nothing.
namespace pellowin::linux_desktop {

// For the calling thread and every thread it starts from now on. False when refused.
bool AskForShortSlices();

// Back to the scheduler's default slice, for the calling thread and what it starts from now on.
void UseDefaultSlices();

// The slice a thread runs with, in nanoseconds (0 on kernels without slices), or -1 when it
// cannot be read. tid 0 is the calling thread.
long long SliceOf(int tid = 0);

// The slice asked for, in nanoseconds: room for the alarm's burst at its second (about half a
// millisecond from the wake-up to the first samples), yet well under the default's 3 ms.
constexpr long long kShortSliceNs = 1'000'000;

}  // namespace pellowin::linux_desktop
