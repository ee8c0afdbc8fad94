// Typed values that travel between the store and its callers: statement parameters and the columns of result rows.
#pragma once

#include "platform/civil_date.h"
#include "store/store_error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orlamo::store {

// The engine's DATE columns.
using Date = platform::CivilDate;

// Null, a whole number, a date, or raw bytes (text columns and blobs alike). Columns of any other engine type
// (timestamps, scaled numbers, floating point) arrive as the engine's text form in bytes.
class Value {
public:
    enum class Kind { Null, Int, Date, Bytes };

    Value() = default;
    Value(std::int64_t v) : v_(v) {}
    Value(int v) : v_(static_cast<std::int64_t>(v)) {}
    Value(Date v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(std::string_view v) : v_(std::string(v)) {}
    Value(const char* v) : v_(std::string(v)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool IsNull() const { return kind() == Kind::Null; }

    // Each accessor raises StoreError when the value is of another kind (null included).
    std::int64_t AsInt() const;
    Date AsDate() const;
    const std::string& AsBytes() const;
    // The bytes, or an empty text when the value is null (a text column that may be empty).
    const std::string& BytesOrEmpty() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::int64_t, Date, std::string> v_;
};

using Params = std::vector<Value>;

// One result row; columns are addressed by position or by the name the engine reports (upper case unless the
// query quoted a mixed-case alias). An unknown name or position raises StoreError.
class Row {
public:
    Row(std::shared_ptr<const std::vector<std::string>> names, std::vector<Value> values)
        : names_(std::move(names)), values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const Value& operator[](std::size_t index) const;
    const Value& operator[](std::string_view name) const;
    // The position of the column `name` (as operator[] finds it): looked up once, then read by position.
    std::size_t IndexOf(std::string_view name) const;
    const std::vector<std::string>& Names() const { return *names_; }
    const std::vector<Value>& Values() const { return values_; }

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    std::vector<Value> values_;
};

} // namespace orlamo::store
