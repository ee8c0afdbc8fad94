// The abbreviation rules in table SOKR: the search behind the rule list, the four row statements (insert, update
// and delete by ID, reread by ID), the renumbering that makes room after a number, the move of one rule, and the
// restore of the service's standard rules. Typed texts (the search text, every rule value) are query parameters.
#pragma once

#include "platform/w1251_literal.h"

#include "net/connect_http.h"
#include "net/ui.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::rules {

using namespace cp1251::literals;

// One row of SOKR; columns left empty are null.
struct SokrRule {
    std::int64_t id = 0;
    std::optional<std::string> findType; // FIND_TYPE, required
    std::optional<std::string> spType;   // SP_TYPE
    std::optional<std::int64_t> prior;   // PRIOR, required
    std::optional<std::string> deystvie; // DEYSTVIE, one character
    std::optional<std::string> zoneFind; // ZONE_FIND, one character
    friend bool operator==(const SokrRule&, const SokrRule&) = default;
};

// The longest texts the columns of SOKR hold, in characters (one byte each).
inline constexpr std::size_t kFindTypeLimit = 100; // FIND_TYPE
inline constexpr std::size_t kSpTypeLimit = 255;   // SP_TYPE
inline constexpr std::size_t kFlagLimit = 1;       // DEYSTVIE and ZONE_FIND

// The searched and the sorting column, in the order of the two drop-downs' items.
enum class RuleColumn { FindType = 0, SpType = 1, Prior = 2 };

// "Contains": LIKE with '%' + text + '%' (case-sensitive; '%' and '_' typed by the user act as wildcards); a
// number is searched as its decimal text. Rules whose searched column is null are never listed.
struct RuleSearch {
    RuleColumn column = RuleColumn::FindType;
    std::string text;
    RuleColumn sort = RuleColumn::Prior;
};

std::vector<SokrRule> SearchRules(store::Transaction& tx, const RuleSearch& search);
// The next value of GEN_SOKR_ID: the ID a new row takes when it is created.
std::int64_t NewRuleId(store::Transaction& tx);
void InsertRule(store::Transaction& tx, const SokrRule& rule);
void UpdateRule(store::Transaction& tx, std::int64_t oldId, const SokrRule& rule);
void DeleteRule(store::Transaction& tx, std::int64_t id);
std::optional<SokrRule> ReadRule(store::Transaction& tx, std::int64_t id);
// Every rule numbered above `number` moves up by one.
void MakeRoomAfter(store::Transaction& tx, std::int64_t number);
// The rule `source` (by its ID) leaves its place and comes back as number `target` + 1 with a new ID, after the
// rules above `target` moved up by one; numbers are never closed up. All or nothing.
void MoveRule(store::Transaction& tx, const SokrRule& source, std::int64_t target);

// The restore question and its caption.
inline constexpr std::string_view kRestoreQuestion =
    "Восстановить стандартные макросы сокращеного варианта?\nВнимание! При восстановлении созданные вами макросы сокращенного варианта будут удалены!"_w1251;
// "Восстановить стандартные макросы сокращеного варианта?\nВнимание! При восстановлении созданные вами макросы
// сокращенного варианта будут удалены!"
inline constexpr std::string_view kRestoreCaption = "Восстановление стандартных макросов"_w1251;

enum class RestoreResult {
    Declined,        // the user answered No: nothing asked of the server
    Unreachable,     // network failure: the unreachable message was told
    Failed,          // proxy or HTTP failure: the exchange has told the user
    NothingReceived, // an empty reply: nothing changed
    Restored,        // the script ran and the transaction was committed and started again
};

// Asks through `ui`, sends "sokr" with an empty DKey, runs the reply as a script and commits. A failing or refused
// script raises the store's error, and nothing of it stays in the transaction.
RestoreResult RestoreStandardRules(net::TConnectHTTP& http, store::Database& db, store::Transaction& tx, net::Ui& ui);

} // namespace orlamo::rules
