#pragma once
// The Linux desktop's sound, power and web link behind the Qt window.
#include "platform/linux/logind_power.h"
#include "platform/linux/mp3_player.h"
#include "platform/qt/qt_backend.h"

namespace pellowin::linux_desktop {

class LinuxServices final : public qt::Services {
 public:
  explicit LinuxServices(AudioOutput output = {}) : player_(std::move(output)) {}
  void PlayMp3(int count, const Text& path) override;
  void PrepareMp3(const Text& path) override;
  // True once asked: logind's answer comes later, and the program has no use for it.
  bool ExitSystem(int mode, bool force) override;
  std::function<bool()> LinkOpener(const Text& address) override;
  void Stop() override { player_.Stop(); }

 private:
  Mp3Player player_;
  PowerRequests power_;
};

// A GBK path in the file system's own encoding.
std::string FileSystemPath(const Text& gbkPath);

}  // namespace pellowin::linux_desktop
