/*
 * Holds the current property values of a loaded window and answers the focus questions from them.
 * The constructor gives each unit the defaults of its type, lays the described position and flags
 * over them, and passes the stored settings through Set, the path later writes take as well. Set
 * never changes the kind of value a property holds. The focus rules build on one another: shown
 * and enabled lead to CanHoldFocus, the tab stop adds InTabOrder, and InitialFocus and NextFocus
 * search for a unit that passes it.
 */
#include "platform/unit_model.h"

#include <algorithm>

namespace pellowin {
namespace {

using namespace prop;

constexpr std::int32_t kAlignLeft = 0, kAlignCentre = 1;

// Puts the eight common properties before the type's own. Numbers from 8 up are reused between
// types, so a number means something only together with the unit's type.
std::vector<PropertyDefault> WithCommon(std::vector<PropertyDefault> own) {
  std::vector<PropertyDefault> all = {
      {kLeft, 0},     {kTop, 0},        {kWidth, 0},        {kHeight, 0},
      {kTag, Text{}}, {kVisible, true}, {kDisabled, false}, {kMousePointer, 0},
  };
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

// Writes of these two are kept within range rather than refused.
Value Clamp(UnitType type, int property, Value value) {
  // Runs after ConvertTo, so both properties hold an integer here. A dialog kind of 5 is stored as
  // 3 and one of -2 as 0; a filter index has no upper bound here.
  if (type != UnitType::CommonDlg) return value;
  if (property == kDialogKind) return std::clamp(AsInt(value), 0, 3);
  if (property == kFilterIndex) return std::max(AsInt(value), 0);
  return value;
}

// Converts a written value to the kind the property holds; nullopt when it cannot be.
std::optional<Value> ConvertTo(const Value& kind, const Value& value) {
  // Integers and booleans convert into each other: true becomes 1 in an integer property, and 7
  // becomes true in a boolean one. A text is refused by both.
  if (std::holds_alternative<std::int32_t>(kind)) {
    if (std::holds_alternative<std::int32_t>(value) || std::holds_alternative<bool>(value))
      return Value{AsInt(value)};
    return std::nullopt;
  }
  if (std::holds_alternative<bool>(kind)) {
    if (std::holds_alternative<std::int32_t>(value) || std::holds_alternative<bool>(value))
      return Value{AsBool(value)};
    return std::nullopt;
  }
  // Texts, byte arrays and fonts must match in kind exactly.
  if (kind.index() == value.index()) return value;
  return std::nullopt;
}

}  // namespace

// The tables are built once, on the first call, and the returned reference stays valid afterwards.
// The kind of each default matters as much as its value, because ConvertTo goes by it: a 0 in
// place of false would make the property an integer.
const std::vector<PropertyDefault>& PropertiesOf(UnitType type) {
  static const std::vector<PropertyDefault> window = WithCommon({
      {kTitle, Text{}},
      {kBorderKind, 2},
      {kWindowBackColour, kButtonFace},
      {kControlBox, true},
      {kMaximizeBox, true},
      {kMinimizeBox, true},
      {kStartPosition, 0},
      {kMovable, true},
      {kWindowIcon, ByteArray{}},
      {kEscCloses, false},
      {kShownInTaskbar, true},
  });
  static const std::vector<PropertyDefault> label = WithCommon({
      {kLabelCaption, Text{}},
      {kTextEffect, 0},
      {kLabelBorder, 0},
      {kLabelFont, Font{}},
      {kLabelTextColour, Rgb(0, 0, 0)},
      {kLabelBackColour, kButtonFace},
      {kHAlign, kAlignLeft},
      {kWordWrap, false},
      {kVAlign, kAlignCentre},
  });
  static const std::vector<PropertyDefault> button = WithCommon({
      {kPicture, ByteArray{}},
      {kDefaultButton, false},
      {kButtonCaption, Text{}},
      {kButtonHAlign, kAlignCentre},
      {kButtonVAlign, kAlignCentre},
      {kButtonFont, Font{}},
  });
  static const std::vector<PropertyDefault> edit = WithCommon({
      {kContent, Text{}},
      {kEditBorder, 1},
      {kEditTextColour, Rgb(0, 0, 0)},
      {kEditBackColour, Rgb(255, 255, 255)},
      {kEditFont, Font{}},
      {kHideSelection, true},
      {kMaxLength, 0},
      {kMultiLine, false},
      {kInputMode, 0},
  });
  static const std::vector<PropertyDefault> group = WithCommon({
      {kGroupCaption, Text{}},
      {kCaptionAlign, kAlignLeft},
      {kGroupTextColour, Rgb(0, 0, 0)},
      {kGroupBackColour, kButtonFace},
      {kGroupFont, Font{}},
  });
  static const std::vector<PropertyDefault> link = WithCommon({
      {kLinkCaption, Text{}},
      {kLinkKind, 1},
      {kMailAddress, Text{}},
      {kLinkTarget, Text{}},
      {kNormalColour, Rgb(255, 0, 0)},
      {kVisitedColour, Rgb(0, 0, 255)},
      {kHoverColour, Rgb(0, 255, 0)},
      {kLinkBackColour, kButtonFace},
      {kLinkBorder, 0},
      {kLinkFont, Font{}},
  });
  static const std::vector<PropertyDefault> timer = WithCommon({{kPeriod, 1000}});
  static const std::vector<PropertyDefault> dialog = WithCommon({
      {kDialogKind, 0},
      {kDialogTitle, Text{}},
      {kFileName, Text{}},
      {kFilter, Text{}},
      {kFilterIndex, 0},
      {kInitialDirectory, Text{}},
      {kDefaultExtension, Text{}},
      {kCreatePrompt, false},
      {kFileMustExist, true},
      {kOverwritePrompt, true},
      {kPathMustExist, true},
      {kKeepCurrentDirectory, false},
  });
  switch (type) {
    case UnitType::Window:
      return window;
    case UnitType::Label:
      return label;
    case UnitType::Button:
      return button;
    case UnitType::EditBox:
      return edit;
    case UnitType::GroupBox:
      return group;
    case UnitType::HyperLinker:
      return link;
    case UnitType::Timer:
      return timer;
    case UnitType::CommonDlg:
      return dialog;
  }
  // Reached only by a value outside the enumeration.
  return label;
}

// Units keep pointers into window.units and to windowSpec_, so the WindowSpec must outlive the
// model and its unit list must not be reallocated. The window gets a UnitSpec of its own here, so
// that the code below treats it like any other unit.
UnitModel::UnitModel(const WindowSpec& window) : window_(window) {
  windowSpec_.type = UnitType::Window;
  windowSpec_.id = kWindowUnit;
  windowSpec_.left = window.left;
  windowSpec_.top = window.top;
  windowSpec_.width = window.width;
  windowSpec_.height = window.height;
  windowSpec_.parent = 0;
  windowSpec_.visible = window.visible;
  windowSpec_.settings = window.settings;

  auto add = [this](const UnitSpec& desc) {
    Unit unit{&desc, {}};
    for (const PropertyDefault& p : PropertiesOf(desc.type)) unit.properties[p.number] = p.initial;
    unit.properties[kLeft] = desc.left;
    unit.properties[kTop] = desc.top;
    unit.properties[kWidth] = desc.width;
    unit.properties[kHeight] = desc.height;
    unit.properties[kVisible] = desc.visible;
    unit.properties[kDisabled] = desc.disabled;
    // The unit must be in the map before its settings are applied, since Set looks it up by id.
    // Settings are written last and so win over the defaults and the described position; one with
    // an unknown number or an unsuitable kind is dropped, as the result of Set is not looked at.
    units_.emplace(desc.id, std::move(unit));
    for (const auto& [number, value] : desc.settings) Set(desc.id, number, value);
  };
  add(windowSpec_);
  for (const UnitSpec& desc : window.units) add(desc);
}

UnitModel::Unit* UnitModel::Find(UnitId unit) {
  auto it = units_.find(unit);
  return it == units_.end() ? nullptr : &it->second;
}

const UnitModel::Unit* UnitModel::Find(UnitId unit) const {
  auto it = units_.find(unit);
  return it == units_.end() ? nullptr : &it->second;
}

const UnitSpec* UnitModel::Spec(UnitId unit) const {
  const Unit* u = Find(unit);
  return u ? u->desc : nullptr;
}

// An unknown id reads as a Label, so callers that must tell the two apart ask Has as well.
UnitType UnitModel::TypeOf(UnitId unit) const {
  const Unit* u = Find(unit);
  return u ? u->desc->type : UnitType::Label;
}

Value UnitModel::Get(UnitId unit, int property) const {
  const Unit* u = Find(unit);
  if (!u) return Value{0};
  auto it = u->properties.find(property);
  return it == u->properties.end() ? Value{0} : it->second;
}

// Also returns false, with the old value kept, when the value cannot be converted. A clamped write
// counts as a success.
bool UnitModel::Set(UnitId unit, int property, Value value) {
  Unit* u = Find(unit);
  if (!u) return false;
  auto it = u->properties.find(property);
  if (it == u->properties.end()) return false;
  std::optional<Value> converted = ConvertTo(it->second, value);
  if (!converted) return false;
  it->second = Clamp(u->desc->type, property, std::move(*converted));
  return true;
}

// Climbs from parent to parent: a visible button in a hidden group is not shown. An unknown parent
// counts as hidden.
bool UnitModel::IsShown(UnitId unit) const {
  const Unit* u = Find(unit);
  if (!u || !AsBool(Get(unit, kVisible))) return false;
  const UnitId parent = u->desc->parent;
  // The climb ends below the window, so its own kVisible plays no part and a unit can count as
  // shown before the window is.
  return parent == 0 || parent == kWindowUnit || IsShown(parent);
}

// Looks at the unit's own flag alone; a disabled parent does not count.
bool UnitModel::IsEnabled(UnitId unit) const {
  return Has(unit) && !AsBool(Get(unit, kDisabled));
}

bool UnitModel::CanHoldFocus(UnitId unit) const {
  const UnitType type = TypeOf(unit);
  return Has(unit) && (type == UnitType::Button || type == UnitType::EditBox) && IsShown(unit) &&
         IsEnabled(unit);
}

bool UnitModel::InTabOrder(UnitId unit) const {
  return CanHoldFocus(unit) && Spec(unit)->tabStop;
}

std::optional<UnitId> UnitModel::InitialFocus() const {
  std::optional<UnitId> chosen;
  int chosenIndex = 0;
  // Runs from the last unit to the first, and the comparison below is strict, so of several units
  // with the lowest tabIndex the one described last wins. FullTabOrder breaks ties the same way.
  for (auto it = window_.units.rbegin(); it != window_.units.rend(); ++it) {
    if (!InTabOrder(it->id)) continue;
    if (!chosen || it->tabIndex < chosenIndex) {
      chosen = it->id;
      chosenIndex = it->tabIndex;
    }
  }
  return chosen;
}

std::vector<UnitId> UnitModel::FullTabOrder() const {
  std::vector<const UnitSpec*> order;
  for (auto it = window_.units.rbegin(); it != window_.units.rend(); ++it) {
    if (it->type == UnitType::Button || it->type == UnitType::EditBox) order.push_back(&*it);
  }
  // The sort has to be stable to keep the reversed description order among equal tab indexes.
  std::stable_sort(order.begin(), order.end(),
                   [](const UnitSpec* a, const UnitSpec* b) { return a->tabIndex < b->tabIndex; });
  std::vector<UnitId> ids;
  for (const UnitSpec* desc : order) ids.push_back(desc->id);
  return ids;
}

std::optional<UnitId> UnitModel::NextFocus(std::optional<UnitId> from, bool forward) const {
  // Searches the full order, including units that cannot take the focus now, so that a unit which
  // was just hidden or disabled still marks the place to go on from.
  const std::vector<UnitId> order = FullTabOrder();
  const long n = static_cast<long>(order.size());
  if (n == 0) return std::nullopt;
  long start = forward ? -1 : n;  // from nothing: the first (or last) unit of the order
  if (from) {
    auto it = std::find(order.begin(), order.end(), *from);
    if (it != order.end()) start = it - order.begin();
  }
  const long step = forward ? 1 : -1;
  // The n-th step comes back to the start, so a lone tab stop is its own successor.
  for (long k = 1; k <= n; ++k) {
    // The added n keeps the index from going negative. With n = 3, going back from 0 gives (-1 % 3
    // + 3) % 3 = 2, and going forward from 2 gives 0. From nothing, the starts -1 and 3 lead to 0
    // and 2.
    const UnitId candidate = order[static_cast<size_t>(((start + step * k) % n + n) % n)];
    if (InTabOrder(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace pellowin
