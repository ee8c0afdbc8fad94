// The rule list of the abbreviation rules editor: search results, the pending change and the move selection.
#include "rules/core/rule_list.h"

#include "platform/cp1251.h"
#include "rules/core/reserved_write.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <stdexcept>

namespace orlamo::rules {

namespace {

// A cleared cell thus becomes null, and it is this null that makes Post answer MissingFindType for
// a FIND_TYPE wiped by the user.
std::optional<std::string> NullIfEmpty(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return std::string(text);
}

// The default serves ZoneFind and Deystvie; Prior never gets here, since FirstOverlongField passes
// text fields only.
std::size_t FieldLimit(RuleField field) {
    switch (field) {
    case RuleField::FindType:
        return kFindTypeLimit;
    case RuleField::SpType:
        return kSpTypeLimit;
    default:
        return kFlagLimit;
    }
}

// Rules in ID order: the order a search lists them in may differ between two searches of the same rules.
std::vector<SokrRule> ById(std::vector<SokrRule> rules) {
    std::sort(rules.begin(), rules.end(), [](const SokrRule& a, const SokrRule& b) { return a.id < b.id; });
    return rules;
}

} // namespace

void RuleList::Open(const RuleSearch& search) {
    search_ = search;
    Requery();
}

void RuleList::Requery() {
    if (!tx_) throw std::logic_error("the rule list is bound to no transaction");
    rows_ = SearchRules(*tx_, search_);
    // A separate copy, because rows_ takes unsaved edits while WriteIfUnchanged must compare the
    // store with what was really read.
    read_ = ById(rows_);
    state_ = State::Browse;
    pendingRow_ = -1;
    current_ = rows_.empty() ? -1 : 0;
}

void RuleList::Close() {
    rows_.clear();
    state_ = State::Closed;
    current_ = pendingRow_ = -1;
}

// Out-of-range rows go to the nearest end: with 3 rows, 7 gives 2 and -1 gives 0. The empty list
// is handled first because std::clamp needs its upper bound not below the lower one.
void RuleList::SetCurrent(int row) {
    if (rows_.empty()) {
        current_ = -1;
        return;
    }
    current_ = std::clamp(row, 0, Count() - 1);
}

std::string RuleList::FieldText(const SokrRule& rule, RuleField field) {
    switch (field) {
    case RuleField::Prior:
        return rule.prior ? std::to_string(*rule.prior) : std::string();
    case RuleField::FindType:
        return rule.findType.value_or(std::string());
    case RuleField::SpType:
        return rule.spType.value_or(std::string());
    case RuleField::ZoneFind:
        return rule.zoneFind.value_or(std::string());
    case RuleField::Deystvie:
        return rule.deystvie.value_or(std::string());
    }
    return {};
}

bool RuleList::SetField(int row, RuleField field, std::string_view text) {
    if (state_ == State::Closed || row < 0 || row >= Count()) return false;
    // before_ has room for one row only, so a second row can't be edited until the first is posted
    // or cancelled.
    if (Pending() && row != pendingRow_) return false;
    // The change is made on a copy, so a refused PRIOR leaves the row, the state and the cursor
    // untouched.
    SokrRule value = rows_[static_cast<std::size_t>(row)];
    switch (field) {
    case RuleField::Prior: {
        const std::string_view digits = cp1251::TrimView(text);
        if (digits.empty()) {
            value.prior.reset();
            break;
        }
        std::int64_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // from_chars stops at the first character that is no digit, so "12a" ends early and is
        // refused. 3000000000 parses into 64 bits but is refused for exceeding the 32-bit range.
        if (ec != std::errc() || end != digits.data() + digits.size() || n < INT32_MIN || n > INT32_MAX) return false;
        value.prior = n;
        break;
    }
    case RuleField::FindType:
        value.findType = NullIfEmpty(text);
        break;
    case RuleField::SpType:
        value.spType = NullIfEmpty(text);
        break;
    case RuleField::ZoneFind:
        value.zoneFind = NullIfEmpty(text);
        break;
    case RuleField::Deystvie:
        value.deystvie = NullIfEmpty(text);
        break;
    }
    // Only the first change of a row saves before_; later ones would overwrite the original that
    // Cancel restores. A new row stays in Insert, so Post still inserts it.
    if (!Pending()) {
        before_ = rows_[static_cast<std::size_t>(row)];
        state_ = State::Edit;
        pendingRow_ = row;
    }
    rows_[static_cast<std::size_t>(row)] = std::move(value);
    current_ = row;
    return true;
}

// Checks the fields in grid order and skips nulls; a text exactly as long as its limit passes.
std::optional<RuleList::Overlong> RuleList::FirstOverlongField(const SokrRule& rule) {
    const std::pair<RuleField, const std::optional<std::string>*> fields[] = {{RuleField::FindType, &rule.findType},
                                                                              {RuleField::SpType, &rule.spType},
                                                                              {RuleField::ZoneFind, &rule.zoneFind},
                                                                              {RuleField::Deystvie, &rule.deystvie}};
    for (const auto& [field, value] : fields)
        if (*value && (*value)->size() > FieldLimit(field)) return Overlong{field, FieldLimit(field)};
    return std::nullopt;
}

// Each refusal returns before the store is touched, leaving the row pending for correction. If the
// write throws, Requery is not reached and the row stays pending too.
RuleList::PostResult RuleList::Post() {
    if (!Pending()) return PostResult::NothingPending;
    // A reference into rows_, valid only until Requery replaces the rows, so the write has to come
    // first.
    const SokrRule& rule = rows_[static_cast<std::size_t>(pendingRow_)];
    if (!rule.findType) return PostResult::MissingFindType;
    if (!rule.prior) return PostResult::MissingPrior;
    if (FirstOverlongField(rule)) return PostResult::TooLong;
    const bool written = WriteIfUnchanged([&](store::Transaction& own) {
        if (state_ == State::Insert)
            InsertRule(own, rule);
        else
            UpdateRule(own, before_.id, rule);
        return true;
    });
    Requery();
    return written ? PostResult::Stored : PostResult::ChangedElsewhere;
}

bool RuleList::WriteIfUnchanged(const std::function<bool(store::Transaction&)>& write) {
    if (!db_ || !tx_) throw std::logic_error("the rule list is bound to no store");
    return WriteReserved(*db_, *tx_, "SOKR", [&](store::Transaction& own) {
        // The search is repeated inside the reserved transaction, so no other desk can write
        // between the comparison and the write. When the rules differ, && skips `write` and the
        // false result rolls back.
        return ById(SearchRules(own, search_)) == read_ && write(own);
    });
}

void RuleList::Cancel() {
    if (state_ == State::Insert) {
        rows_.erase(rows_.begin() + pendingRow_);
        // Dropping a new row at the end leaves the cursor past it: of 3 rows with the last one
        // current, 2 remain and the cursor becomes 1. Dropping the only row gives -1.
        if (current_ >= Count()) current_ = Count() - 1;
    } else if (state_ == State::Edit) {
        rows_[static_cast<std::size_t>(pendingRow_)] = before_;
    }
    if (Pending()) state_ = State::Browse;
    pendingRow_ = -1;
}

void RuleList::StartInsert(int row, std::optional<std::int64_t> prior) {
    if (state_ == State::Closed) throw std::logic_error("the rule list is closed");
    if (Pending()) throw std::logic_error("a change is pending");
    SokrRule rule;
    rule.id = NewRuleId(*tx_);
    rule.prior = prior;
    // Count() itself is allowed and appends the row at the end.
    row = std::clamp(row, 0, Count());
    rows_.insert(rows_.begin() + row, std::move(rule));
    state_ = State::Insert;
    pendingRow_ = current_ = row;
}

RuleList::PostResult RuleList::InsertAfterCurrent() {
    // Position and number are taken before Post, whose Requery moves the cursor to the first row.
    // With row index 2 numbered 5, recNo is 3 and n is 5: rules above 5 move up, and the new row
    // gets number 6 at index 3, the 1-based record number serving as the next 0-based index.
    const int recNo = RecNo();
    const std::int64_t n = current_ >= 0 ? rows_[static_cast<std::size_t>(current_)].prior.value_or(0) : 0;
    const PostResult posted = Post();
    if (posted != PostResult::Stored && posted != PostResult::NothingPending) return posted;
    const bool written = WriteIfUnchanged([&](store::Transaction& own) {
        MakeRoomAfter(own, n);
        return true;
    });
    Requery();
    if (!written) return PostResult::ChangedElsewhere;
    StartInsert(recNo, n + 1);
    return posted;
}

bool RuleList::DeleteCurrent() {
    if (current_ < 0) return true;
    if (state_ == State::Insert && pendingRow_ == current_) {
        Cancel();
        return true;
    }
    if (Pending() && pendingRow_ != current_) throw std::logic_error("another row is pending");
    const std::int64_t id = (state_ == State::Edit ? before_ : rows_[static_cast<std::size_t>(current_)]).id;
    if (!WriteIfUnchanged([&](store::Transaction& own) {
            DeleteRule(own, id);
            return true;
        })) {
        Requery();
        return false;
    }
    // The list is not searched again here, so the snapshot must lose the rule too; otherwise the
    // next write would find a difference and report ChangedElsewhere.
    std::erase_if(read_, [&](const SokrRule& r) { return r.id == id; });
    rows_.erase(rows_.begin() + current_);
    state_ = State::Browse;
    pendingRow_ = -1;
    if (current_ >= Count()) current_ = Count() - 1;
    return true;
}

bool RuleList::Move(const SokrRule& source, std::int64_t target) {
    const bool moved = WriteIfUnchanged([&](store::Transaction& own) {
        // Read again by ID because `source` was remembered at a double click and may no longer
        // match the store.
        const std::optional<SokrRule> stored = ReadRule(own, source.id);
        if (!stored) return false;
        MoveRule(own, *stored, target);
        return true;
    });
    Open(search_);
    return moved;
}

bool RuleList::Reread() {
    if (Pending()) return false;
    const int recNo = RecNo();
    Requery();
    // Keeps the position, not the rule: if the list got shorter, SetCurrent stops at the last row.
    SetCurrent(recNo - 1);
    return true;
}

// Clicking rules 5 and then 9 makes 5 the source and 9 the target; a third click only clears both
// and selects nothing itself.
MoveSelection::Click MoveSelection::DoubleClick(const SokrRule& rule) {
    if (Complete()) {
        Clear();
        return Click::Restarted;
    }
    const std::string number = rule.prior ? std::to_string(*rule.prior) : std::string();
    if (edit1_.empty()) {
        source_ = rule;
        edit1_ = number;
        return Click::Source;
    }
    // Numbers are compared, not IDs, so a different rule with the same number also clears the
    // selection.
    if (number == edit1_) {
        Clear();
        return Click::SameNumber;
    }
    target_ = rule.prior.value_or(0);
    edit2_ = number;
    return Click::Target;
}

// source_ may stay, as the next first click overwrites it.
void MoveSelection::Clear() {
    edit1_.clear();
    edit2_.clear();
    target_ = 0;
}

MoveResult PerformMove(RuleList& list, MoveSelection& selection) {
    if (!selection.Complete()) return MoveResult::Incomplete;
    // Move ends by searching again, which would silently drop a pending change.
    if (list.Pending()) throw std::logic_error("a change is pending");
    const bool moved = list.Move(selection.Source(), selection.Target());
    selection.Clear();
    return moved ? MoveResult::Moved : MoveResult::ChangedElsewhere;
}

} // namespace orlamo::rules
