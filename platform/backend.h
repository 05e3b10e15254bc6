#pragma once
// What a backend supplies: it draws the model's window, feeds input back to the framework and
// reaches the system. The rules of the window live in the framework, not here.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/units.h"

namespace pellowin {

class Framework;
class UnitModel;

// An open-file dialog, as a common-dialog unit's properties describe it.
struct OpenFileRequest {
  std::vector<std::pair<Text, Text>> filters;  // description, pattern
  int selectedFilter = 0;                      // 1-based; 0 when there is no filter
  Text presetFile, title, initialDirectory, defaultExtension;
  bool createPrompt = false, fileMustExist = true, pathMustExist = true;
  bool keepCurrentDirectory = false;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The framework this backend reports its input to, for as long as both exist.
  virtual void Attach(Framework& framework) = 0;

  // Start-up service: the current directory becomes the executable's; libraries start.
  virtual void StartServices() = 0;
  // The program ends, normally or after a fatal error: libraries are released.
  virtual void StopServices() = 0;

  // Seconds since the Unix epoch.
  virtual std::int64_t Now() = 0;

  // Builds the window, hidden, with every unit of the model; timers start counting.
  virtual bool BuildWindow(const UnitModel& model) = 0;
  // A property of a unit changed in the model; the backend shows the new value.
  virtual void ApplyProperty(UnitId unit, int property) = 0;
  virtual void ShowWindow(bool shown) = 0;  // showing also activates
  virtual void MinimizeWindow() = 0;
  virtual void ApplyFocus(UnitId unit) = 0;
  virtual void DestroyWindow() = 0;  // removes the notification icon too

  virtual void RunLoop() = 0;  // until PostQuit
  virtual void PostQuit(int code) = 0;

  // Modal to the task; timer ticks keep arriving meanwhile. Returns the button pressed.
  virtual int ShowMessage(const Text& text, int style, const Text& title) = 0;
  // The chosen file's full path, or nothing when the dialog was not confirmed.
  virtual std::optional<Text> ShowOpenFileDialog(const OpenFileRequest& request) = 0;
  // False when no notification area took the icon.
  virtual bool SetTrayIcon(std::span<const std::uint8_t> ico, const Text& tip) = 0;
  virtual void PlayMp3(int count, const Text& path) = 0;
  // The file may be played soon: the backend may get ready for it, without taking the sound
  // device. An empty path: nothing is to be played any more.
  virtual void PrepareMp3(const Text& path) = 0;
  virtual bool ExitSystem(int mode, bool force) = 0;
  virtual void SetVisualStyle(int scheme) = 0;
  // Starts opening the address for the link unit and returns at once: the opener never runs
  // on the loop's thread. Its outcome comes back on that thread, through the loop, as
  // Framework::LinkOpened(link, opened) (the headless backend may report from inside this
  // call); after StopServices, or once the backend is gone, none comes. Opens may overlap, each
  // reporting on its own.
  virtual void OpenLink(UnitId link, const Text& address) = 0;
  virtual void ShowFatalBox(const Text& text) = 0;

  // Seen by backends that record what the program reads; others ignore it.
  virtual void PropertyRead(UnitId /*unit*/, int /*property*/) {}
};

}  // namespace pellowin
