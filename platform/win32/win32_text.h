#pragma once
// The core's GBK texts and the wide API's UTF-16. GB18030 (code page 54936) reads every GBK
// text as GBK does and carries every other character too, so no path is mangled either way.
#include <string>

#include "platform/text.h"

namespace pellowin::win32 {

std::wstring Wide(const Text& text);
Text Narrow(const std::wstring& text);

}  // namespace pellowin::win32
