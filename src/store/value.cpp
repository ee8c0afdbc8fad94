// Typed values and result rows.
#include "store/value.h"

#include "platform/cp1251.h"

namespace orlamo::store {

namespace {

const char* KindName(Value::Kind k) {
    switch (k) {
    case Value::Kind::Null:
        return "null";
    case Value::Kind::Int:
        return "integer";
    case Value::Kind::Date:
        return "date";
    case Value::Kind::Bytes:
        return "text";
    }
    // The switch covers every enumerator, so this is reached only by a value outside them, such as
    // the cast index of a variant left valueless by an exception.
    return "?";
}

// Takes the wanted kind first, though the message names the found one first: AsInt on a null gives
// "value is null, not integer".
[[noreturn]] void WrongKind(Value::Kind want, Value::Kind have) {
    throw StoreError(std::string("value is ") + KindName(have) + ", not " + KindName(want));
}

} // namespace

std::int64_t Value::AsInt() const {
    if (kind() != Kind::Int) WrongKind(Kind::Int, kind());
    return std::get<std::int64_t>(v_);
}

Date Value::AsDate() const {
    if (kind() != Kind::Date) WrongKind(Kind::Date, kind());
    return std::get<Date>(v_);
}

const std::string& Value::AsBytes() const {
    if (kind() != Kind::Bytes) WrongKind(Kind::Bytes, kind());
    return std::get<std::string>(v_);
}

const std::string& Value::BytesOrEmpty() const {
    // One shared static string, so the reference returned for a null does not depend on this
    // Value's lifetime. Integers and dates still raise through AsBytes.
    static const std::string empty;
    return IsNull() ? empty : AsBytes();
}

const Value& Row::operator[](std::size_t index) const {
    if (index >= values_.size()) throw StoreError("no column " + std::to_string(index) + " in the row");
    return values_[index];
}

const Value& Row::operator[](std::string_view name) const {
    // The position comes from names_ but indexes values_ unchecked, so a row needs as many values
    // as names.
    return values_[IndexOf(name)];
}

std::size_t Row::IndexOf(std::string_view name) const {
    for (std::size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i] == name) return i;
    // The exact spelling was tried first, so a quoted mixed-case alias wins; "title" then still
    // finds "TITLE". With duplicate names the leftmost column is returned.
    const std::string upper = cp1251::Upper(name);
    for (std::size_t i = 0; i < names_->size(); ++i)
        if ((*names_)[i] == upper) return i;
    throw StoreError("no column " + std::string(name) + " in the row");
}

} // namespace orlamo::store
