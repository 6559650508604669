#pragma once

namespace knob {

// Makes assistive technology see every TKnob as a dial with a value (its Position) that it
// can read and set. Safe to call any number of times.
void InstallKnobAccessibility();

}  // namespace knob
