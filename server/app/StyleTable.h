// Board style codes 0..20: the names the local link sends and the work-thread class each maps to.
#pragma once

#include <string>

namespace styles {

enum { kStyleCount = 21, kProvisionalFirst = 22, kProvisionalLast = 24 };

// "StyleET" ... "StyleETPD" for 0..20; nullptr for every other code.
const char* StyleCodeName(int code);

// The work-thread class CreateWork makes for a code, or nullptr when it makes none.
const char* WorkClassName(int code);

// The configuration section (m_StyleName) of that class, or nullptr.
const char* WorkStyleName(int code);

}  // namespace styles
