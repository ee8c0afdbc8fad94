// The service's standard abbreviation rules, delivered by "sokr" as a script that replaces the rules of table SOKR.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlamo::service {

struct DefaultRule {
    std::string_view findType; // FIND_TYPE
    std::string_view spType;   // SP_TYPE, empty for none
    char zone;                 // ZONE_FIND: '0' outside the quotes, '1' inside them, '2' the whole title
    char action;               // DEYSTVIE: '0' none, 'D' delete, 'N' type only, '"' drop the quotation marks
};

// The rules in ascending PRIOR (1, 2, ...): general words first, so that the more specific kinds after them win.
const DefaultRule* DefaultRules(std::size_t& count);

// "DELETE FROM SOKR;" and one INSERT per rule, PRIOR numbering them from 1; ID is left to the trigger.
std::string DefaultRulesScript();

} // namespace orlamo::service
