#pragma once
// The customer character every customer template carries. Its animations (idle, happy,
// hold, walk, sad, angry) arrive with the customer.

#include <string>

#include "platform/component.h"

namespace lb {

class CharcterHolder : public Component {
 public:
  std::string look;  // which customer this is, for the report and the log
};

}  // namespace lb
