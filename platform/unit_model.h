#pragma once
// The loaded window's units and their properties, and the focus rules every backend follows.
#include <map>
#include <optional>
#include <vector>

#include "platform/description.h"

namespace pellowin {

struct PropertyDefault {
  int number;
  Value initial;
};

// The properties a unit of this type has, with their defaults; the common ones come first.
const std::vector<PropertyDefault>& PropertiesOf(UnitType type);

class UnitModel {
 public:
  explicit UnitModel(const WindowSpec& window);
  UnitModel(const UnitModel&) = delete;
  UnitModel& operator=(const UnitModel&) = delete;

  const WindowSpec& Window() const { return window_; }
  bool Has(UnitId unit) const { return units_.count(unit) != 0; }
  const UnitSpec* Spec(UnitId unit) const;
  UnitType TypeOf(UnitId unit) const;

  // A property the unit's type does not have reads as integer 0.
  Value Get(UnitId unit, int property) const;
  // Stores the value converted to the property's type; false when the unit has no such property.
  bool Set(UnitId unit, int property, Value value);

  // Shown on screen as far as the unit itself and its parent go.
  bool IsShown(UnitId unit) const;
  bool IsEnabled(UnitId unit) const;
  // Buttons and edit boxes that are shown and enabled; a click can focus them.
  bool CanHoldFocus(UnitId unit) const;
  // Units Tab and Shift+Tab stop at now.
  bool InTabOrder(UnitId unit) const;

  // The unit that gets the focus when the window is first activated.
  std::optional<UnitId> InitialFocus() const;
  // Where Tab (forward) or Shift+Tab goes from the focused unit, which may itself have left the
  // order; from nothing it starts at the order's first or last unit.
  std::optional<UnitId> NextFocus(std::optional<UnitId> from, bool forward) const;

 private:
  struct Unit {
    const UnitSpec* desc;
    std::map<int, Value> properties;
  };
  // Every focus-capable unit in tab order, whether or not it can take the focus now.
  std::vector<UnitId> FullTabOrder() const;
  Unit* Find(UnitId unit);
  const Unit* Find(UnitId unit) const;

  const WindowSpec& window_;
  UnitSpec windowSpec_;
  std::map<UnitId, Unit> units_;
};

}  // namespace pellowin
