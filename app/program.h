#pragma once
// The program's start routine and its hooks.
#include "platform/backend.h"
#include "platform/description.h"
#include "platform/framework.h"

namespace pellowin {

// Called once by the framework; returns when the window is gone.
int ProgramMain(Framework& framework);
void InitGlobals();
void OnProgramEnd();

// Runs the whole program on a backend and gives the process's exit code: 0 after a normal end,
// -1 after a fatal error.
int RunProgram(Backend& backend, const WindowDescription& description);
int RunProgram(Backend& backend);

}  // namespace pellowin
