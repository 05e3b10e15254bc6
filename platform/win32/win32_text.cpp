/*
 * Converts between the core's bytes and UTF-16, asking for the length first and then filling a
 * buffer of that size.
 */
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace pellowin::win32 {
namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;

}  // namespace

std::wstring Wide(const Text& text) {
  if (text.empty()) return {};
  // GBK is tried only when GB18030 yields no length, as when the system lacks that code page. If
  // both fail the result is empty, which a caller cannot tell from empty input.
  for (UINT page : {kGb18030, kGbk}) {
    const int n =
        MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(page, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
    return wide;
  }
  return {};
}

Text Narrow(const std::wstring& text) {
  if (text.empty()) return {};
  for (UINT page : {kGb18030, kGbk}) {
    const int n = WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                      0, nullptr, nullptr);
    if (n <= 0) continue;
    Text narrow(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(page, 0, text.data(), static_cast<int>(text.size()), narrow.data(), n,
                        nullptr, nullptr);
    return narrow;
  }
  return {};
}

}  // namespace pellowin::win32
