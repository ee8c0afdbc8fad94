// The rule list of the abbreviation rules editor: the rows of the last search over SOKR, the current row and at
// most one pending change (an edited row or a new row not yet stored), and the move chosen by double clicks.
// A pending row is stored only when it has FIND_TYPE and PRIOR; otherwise it stays pending. After a row is
// stored the list is searched again and its first row becomes current. Every write is committed at once, in a
// short transaction of its own that holds SOKR reserved, and only while the search finds the rules just as the
// list last read them: another desk sharing the store may have changed them meanwhile, and then nothing is
// written, the list is searched again and shows them as they are now (ChangedElsewhere).
#pragma once

#include "rules/core/sokr_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlamo::rules {

// The grid's columns, left to right.
enum class RuleField { Prior = 0, FindType = 1, SpType = 2, ZoneFind = 3, Deystvie = 4 };
inline constexpr int kRuleFieldCount = 5;

class RuleList {
public:
    enum class State { Closed, Browse, Edit, Insert };
    enum class PostResult { Stored, NothingPending, MissingFindType, MissingPrior, TooLong, ChangedElsewhere };

    // The store and the desk's long transaction, which reads; the writes take short ones of their own.
    void Bind(store::Database& db, store::Transaction& tx) {
        db_ = &db;
        tx_ = &tx;
    }

    // Runs `search` (kept for the rereads) with the first row current; a pending change is dropped.
    void Open(const RuleSearch& search);
    void Close();
    const RuleSearch& Search() const { return search_; }
    State GetState() const { return state_; }
    bool Pending() const { return state_ == State::Edit || state_ == State::Insert; }
    int PendingRow() const { return Pending() ? pendingRow_ : -1; }

    int Count() const { return static_cast<int>(rows_.size()); }
    const SokrRule& Rule(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    int Current() const { return current_; } // -1 when empty
    void SetCurrent(int row);
    int RecNo() const { return current_ + 1; } // 1-based, 0 when empty

    // A field as the grid shows it: PRIOR in decimal, null as empty.
    static std::string FieldText(const SokrRule& rule, RuleField field);
    // Typed text into a field of `row`; an empty text is null. Starts an edit of that row unless it is pending
    // already. Refused (false, nothing changes) while another row is pending and for a PRIOR that is not a whole
    // number.
    bool SetField(int row, RuleField field, std::string_view text);

    // A text field of `rule` longer than its column in SOKR holds, with that length in characters.
    struct Overlong {
        RuleField field;
        std::size_t limit;
    };
    static std::optional<Overlong> FirstOverlongField(const SokrRule& rule);

    // Stores the pending row (insert, or update by its old ID) and searches again; a row with a field longer than
    // its column (TooLong) stays pending; ChangedElsewhere drops it.
    PostResult Post();
    // Drops the pending edit or new row.
    void Cancel();
    // Starts a new row at position `row` (0 ... Count) with `prior`, taking its ID from the generator.
    void StartInsert(int row, std::optional<std::int64_t> prior);
    // "Вставить строку": n = the current rule's number (0 when there is none); a pending change is stored first
    // (a refusal is returned and nothing else happens); the rules above n move up by one; the list is searched
    // again and a new row numbered n + 1 starts right after the record that was current.
    PostResult InsertAfterCurrent();
    // Deletes the current rule at once; a pending new row is dropped instead. False when the rules were changed
    // elsewhere: nothing is deleted and the list shows them as they are now.
    bool DeleteCurrent();
    // Searches again and puts the cursor back on the same record number; refused (false) while a change is pending.
    bool Reread();

    // The rule `source` (by its ID, with the values the store holds) comes back as number `target` + 1 (MoveRule)
    // and the list is searched again. False when the rules were changed elsewhere or `source` is gone: nothing
    // moves and the list shows the rules as they are now.
    bool Move(const SokrRule& source, std::int64_t target);

private:
    void Requery();
    // Runs `write` in SOKR's short reserved transaction when the search still finds the rules as last read;
    // `write` may itself find something changed (false: nothing written).
    bool WriteIfUnchanged(const std::function<bool(store::Transaction&)>& write);

    store::Database* db_ = nullptr;
    store::Transaction* tx_ = nullptr;
    RuleSearch search_;
    std::vector<SokrRule> rows_;
    std::vector<SokrRule> read_; // the rules as the store held them at the last search, in ID order
    State state_ = State::Closed;
    int current_ = -1;
    int pendingRow_ = -1;
    SokrRule before_; // the pending row as it was before the edit
};

// The move fields and what the double clicks remembered; they live as long as the window.
class MoveSelection {
public:
    enum class Click {
        Source,     // the rule became the source; Edit1 shows its number
        Target,     // its number became the target; Edit2 shows it
        SameNumber, // the target had the source's number: both fields cleared
        Restarted,  // both fields were filled: cleared, the selection starts over
    };
    Click DoubleClick(const SokrRule& rule);
    void Clear();
    bool Complete() const { return !edit1_.empty() && !edit2_.empty(); }
    const std::string& Edit1() const { return edit1_; }
    const std::string& Edit2() const { return edit2_; }
    const SokrRule& Source() const { return source_; }
    std::int64_t Target() const { return target_; }

private:
    std::string edit1_;
    std::string edit2_;
    SokrRule source_;
    std::int64_t target_ = 0;
};

// "Выполнить": Incomplete when a move field is empty. Otherwise the source rule comes back after the target
// number (RuleList::Move), the list is searched again and the move fields are cleared, also when the rules were
// changed elsewhere and nothing moved. Nothing may be pending.
enum class MoveResult { Incomplete, Moved, ChangedElsewhere };
MoveResult PerformMove(RuleList& list, MoveSelection& selection);

} // namespace orlamo::rules
