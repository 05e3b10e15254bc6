// Every text the start window shows has a glyph for each of its characters in the font it is
// drawn in, so none comes out as missing-glyph boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/win32/win32_text.h"
#include "tests/win32/win32_fixtures.h"

namespace pellowin::win32::testing {
namespace {

using namespace prop;

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using MemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The characters of text that font has no glyph for. The link bar's 0x1F is meant to show
// whatever the font has for it.
std::wstring Missing(HFONT font, const std::wstring& text) {
  MemoryDc dc(CreateCompatibleDC(nullptr));
  const HGDIOBJ old = SelectObject(dc.get(), font);
  std::vector<WORD> glyphs(text.size());
  const DWORD got = GetGlyphIndicesW(dc.get(), text.c_str(), static_cast<int>(text.size()),
                                     glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc.get(), old);
  if (got != text.size()) return text;
  std::wstring missing;
  for (size_t i = 0; i < text.size(); ++i) {
    if (glyphs[i] == 0xFFFF && text[i] != 0x1F) missing += text[i];
  }
  return missing;
}

// The face a unit's stored font names, made as the backend makes it: any character set, so
// the name alone has to find the face.
OwnedFont Made(const Font& font) {
  return OwnedFont(CreateFontW(font.height, 0, 0, 0, font.weight, font.italic, font.underline,
                               font.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                               Wide(font.face).c_str()));
}

using GlyphsTest = StartWindowTest;

TEST_F(GlyphsTest, EveryShownTextHasAGlyphForEachCharacterInItsFont) {
  const UnitModel& model = fw_->Model();
  for (const UnitSpec& desc : model.Window().units) {
    int caption = 0, font = 0;
    switch (desc.type) {
      case UnitType::Label:
        caption = kLabelCaption, font = kLabelFont;
        break;
      case UnitType::Button:
        caption = kButtonCaption, font = kButtonFont;
        break;
      case UnitType::HyperLinker:
        caption = kLinkCaption, font = kLinkFont;
        break;
      case UnitType::EditBox:
        caption = kContent;  // the time boxes' prompts and the date
        break;
      default:
        continue;
    }
    SCOPED_TRACE(::testing::Message() << std::hex << desc.id);
    const std::wstring text = Wide(AsText(model.Get(desc.id, caption)));
    // Labels, buttons and the link bar are drawn by the backend in the unit's stored font;
    // without one, and for the edit boxes, in the font the control was given.
    Font stored;
    if (font) stored = std::get<Font>(model.Get(desc.id, font));
    const OwnedFont made = stored.isDefault ? nullptr : Made(stored);
    auto given = reinterpret_cast<HFONT>(SendMessageW(Control(desc.id), WM_GETFONT, 0, 0));
    if (!given) given = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(Missing(made ? made.get() : given, text), L"");
  }

  // The title bar, drawn by the system in its caption font.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));
  const OwnedFont captionFont(CreateFontIndirectW(&metrics.lfCaptionFont));
  EXPECT_EQ(Missing(captionFont.get(), WindowText(Window())), L"");
}

}  // namespace
}  // namespace pellowin::win32::testing
