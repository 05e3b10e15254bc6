#include "platform/linux/linux_services.h"

#include <QFile>

#include "platform/linux/link_opener.h"
#include "platform/qt/gbk.h"

namespace pellowin::linux_desktop {

std::string FileSystemPath(const Text& gbkPath) {
  return QFile::encodeName(qt::FromGbk(gbkPath)).toStdString();
}

void LinuxServices::PlayMp3(int count, const Text& path) {
  player_.Play(count, FileSystemPath(path));
}

bool LinuxServices::ExitSystem(int mode, bool force) {
  power_.Request(mode, force);
  return true;
}

bool LinuxServices::OpenLink(const Text& address) {
  return linux_desktop::OpenLink(qt::FromGbk(address).toStdString());
}

}  // namespace pellowin::linux_desktop
