#pragma once

#include "editor/van_base.h"

namespace vantel {

// The common base of the program's text editing controls; it adds nothing of its own.
class TVanEditBase : public TVanBase {};

} // namespace vantel
