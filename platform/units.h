#pragma once
// What a unit is: its id, its type, its numbered properties and events, and the values they hold.
#include <cstdint>
#include <variant>
#include <vector>

#include "platform/text.h"

namespace pellowin {

using WindowId = std::uint32_t;
using UnitId = std::uint32_t;

// The window itself is addressed as a unit of its own.
inline constexpr UnitId kWindowUnit = 0x06010000;

enum class UnitType { Window, EditBox, Label, Button, GroupBox, HyperLinker, CommonDlg, Timer };

using ByteArray = std::vector<std::uint8_t>;

// A colour is 0xRRGGBB, or the system's button-face colour.
using Colour = std::int32_t;
inline constexpr Colour kButtonFace = -1;
constexpr Colour Rgb(int r, int g, int b) {
  return (r << 16) | (g << 8) | b;
}

// A stored font record; units that store none use the system's control font.
struct Font {
  Text face;       // GBK
  int height = 0;  // negative: character height in pixels
  int weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  int charset = 0;
  bool isDefault = true;  // the system's control font; the fields above are unused
  friend bool operator==(const Font&, const Font&) = default;
};

using Value = std::variant<std::int32_t, bool, Text, ByteArray, Font>;

// Integers and booleans read alike as numbers: 1 for true.
std::int32_t AsInt(const Value& v);
bool AsBool(const Value& v);
// A missing or non-text value reads as the empty text.
Text AsText(const Value& v);

// Property numbers. 0 to 7 are common to every unit; 8 and up belong to the type.
namespace prop {
inline constexpr int kLeft = 0, kTop = 1, kWidth = 2, kHeight = 3, kTag = 4, kVisible = 5,
                     kDisabled = 6, kMousePointer = 7;
// window
inline constexpr int kTitle = 8, kBorderKind = 9, kWindowBackColour = 10, kControlBox = 15,
                     kMaximizeBox = 16, kMinimizeBox = 17, kStartPosition = 18, kMovable = 19,
                     kWindowIcon = 20, kEscCloses = 22, kShownInTaskbar = 26;
// Label
inline constexpr int kLabelCaption = 8, kTextEffect = 9, kLabelBorder = 10, kLabelFont = 15,
                     kLabelTextColour = 16, kLabelBackColour = 17, kHAlign = 24, kWordWrap = 25,
                     kVAlign = 26;
// Button
inline constexpr int kPicture = 8, kDefaultButton = 9, kButtonCaption = 10, kButtonHAlign = 11,
                     kButtonVAlign = 12, kButtonFont = 13;
// EditBox
inline constexpr int kContent = 8, kEditBorder = 9, kEditTextColour = 10, kEditBackColour = 11,
                     kEditFont = 12, kHideSelection = 13, kMaxLength = 14, kMultiLine = 15,
                     kInputMode = 18;
// GroupBox
inline constexpr int kGroupCaption = 8, kCaptionAlign = 9, kGroupTextColour = 10,
                     kGroupBackColour = 11, kGroupFont = 12;
// HyperLinker
inline constexpr int kLinkCaption = 8, kLinkKind = 9, kMailAddress = 10, kLinkTarget = 11,
                     kNormalColour = 12, kVisitedColour = 13, kHoverColour = 14,
                     kLinkBackColour = 15, kLinkBorder = 16, kLinkFont = 17;
// Timer
inline constexpr int kPeriod = 8;
// CommonDlg
inline constexpr int kDialogKind = 8, kDialogTitle = 9, kFileName = 10, kFilter = 11,
                     kFilterIndex = 12, kInitialDirectory = 13, kDefaultExtension = 14,
                     kCreatePrompt = 15, kFileMustExist = 16, kOverwritePrompt = 17,
                     kPathMustExist = 18, kKeepCurrentDirectory = 19;
}  // namespace prop

// Event numbers.
namespace event {
inline constexpr int kCreated = 0, kClicked = 0, kElapsed = 0, kContentChanged = 0;
inline constexpr int kCloseQuery = 1;
inline constexpr int kGotFocus = -7;
inline constexpr int kTrayIcon = 9;
}  // namespace event

// Arguments of the notification-icon event.
namespace tray {
inline constexpr int kLeftClick = 1, kLeftDoubleClick = 2, kRightClick = 3;
}

}  // namespace pellowin
