/*
 * Converts the program's GBK text and passes sound, power and link requests on to the classes that
 * carry them out.
 */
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

void LinuxServices::PrepareMp3(const Text& path) {
  player_.Prepare(FileSystemPath(path));
}

bool LinuxServices::ExitSystem(int mode, bool force) {
  // The returned future is dropped; coming from a promise, it does not block when destroyed.
  power_.Request(mode, force);
  return true;
}

std::function<bool()> LinuxServices::LinkOpener(const Text& address) {
  // Captures the converted string by value, so the function does not depend on this object's
  // lifetime.
  return [utf8 = qt::FromGbk(address).toStdString()] { return linux_desktop::OpenLink(utf8); };
}

}  // namespace pellowin::linux_desktop
