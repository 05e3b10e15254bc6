/*
 * Connects the schedule window's handlers to a framework, runs the start routine, and turns either
 * ending into an exit code.
 */
#include "app/program.h"

#include "schedule/schedule_window.h"
#include "schedule/window_description/window_description.h"

namespace pellowin {

int ProgramMain(Framework& framework) {
  framework.StartFramework();
  InitGlobals();
  framework.SetEndHook(OnProgramEnd);
  framework.LoadStartWindow(启动窗口);
  framework.RunMessageLoop();
  return 0;
}

void InitGlobals() {}

void OnProgramEnd() {}

int RunProgram(Backend& backend, const WindowDescription& description) {
  Framework framework(backend, description);
  // Built from the framework, so declared after it and destroyed before it.
  ScheduleWindow window(framework);
  framework.SetHandlers(window.Handlers());
  try {
    ProgramMain(framework);  // always 0: no further loop, straight to the end path
    // Still inside the try: a ProcessExit thrown here also becomes the return value.
    return framework.EndProgram();
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
}

int RunProgram(Backend& backend) {
  return RunProgram(backend, StartWindowDescription());
}

}  // namespace pellowin
