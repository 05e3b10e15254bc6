#pragma once
// The form in which a program describes its windows: data that the framework builds them from.
#include <string>
#include <utility>
#include <vector>

#include "platform/units.h"

namespace pellowin {

// Properties that differ from the type's defaults.
using Settings = std::vector<std::pair<int, Value>>;

struct UnitSpec {
  Text name;  // GBK
  UnitType type = UnitType::Label;
  UnitId id = 0;
  int left = 0, top = 0, width = 0, height = 0;
  UnitId parent = kWindowUnit;
  bool visible = true, disabled = false, tabStop = false;
  int tabIndex = 0;
  Settings settings;
  UnitId labelledBy = 0;  // the label that names this unit to screen readers; 0 for none
};

// Binds one event of one unit to a handler, by the handler's name.
struct Binding {
  UnitId unit = 0;
  int event = 0;
  std::string handler;
};

struct WindowSpec {
  WindowId id = 0;
  int left = 0, top = 0, width = 0, height = 0;  // outer size, frame included
  bool visible = true;
  Settings settings;            // the window unit's own properties
  std::vector<UnitSpec> units;  // in description order
  std::vector<Binding> bindings;
};

struct WindowDescription {
  std::vector<WindowSpec> windows;
};

}  // namespace pellowin
