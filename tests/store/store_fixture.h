// A fresh store for one test: the real schema in a private folder, connected, with its transaction started.
#pragma once

#include "../support/test_support.h"
#include "store/database.h"
#include "store/schema.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace orlamo::store::testing {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        db = OpenOrCreateStore(location, kDefaultStorePassword);
        tx.emplace(db);
        tx->Start();
    }

    // One column of every row of a query, as bytes (null as "<null>"), for compact expectations.
    std::vector<std::string> Column(std::string_view sql, std::size_t column = 0) {
        std::vector<std::string> out;
        for (const Row& r : Query(*tx, sql)) {
            const Value& v = r[column];
            out.push_back(v.IsNull()                     ? "<null>"
                          : v.kind() == Value::Kind::Int ? std::to_string(v.AsInt())
                                                         : v.AsBytes());
        }
        return out;
    }

    orlamo::testing::TempDir dir;
    std::string location = (dir / kStoreFileName).string();
    Database db;
    std::optional<Transaction> tx;
};

} // namespace orlamo::store::testing
