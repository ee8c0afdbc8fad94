// The caret pattern language of the auto-replace lists: one find/replacement pair applied to one subject.
#pragma once

#include <string>
#include <string_view>

namespace orlamo::text {

// Applies one pair to `subject` in place: leftmost matches, never overlapping; inserted replacement text
// is not matched again. "Del" (after expansion) empties the subject; "No" leaves it unchanged.
void ApplyPattern(std::string& subject, std::string_view find, std::string_view replacement);

} // namespace orlamo::text
