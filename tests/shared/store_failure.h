// What the shared-store tests share about a store's failures: the lost-server message's lead, and the failure a
// piece of work ends with.
#pragma once

#include "platform/w1251_literal.h"
#include "store/store_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

namespace orlamo::testing {

using namespace cp1251::literals;

inline constexpr std::string_view kServerLostLead = "Нет связи с сервером базы данных"_w1251;

// Runs `work` and gives the store failure it ends with (a test failure when it ends without one).
inline store::StoreError FailureOf(const std::function<void()>& work) {
    try {
        work();
    } catch (const store::StoreError& e) {
        return e;
    }
    ADD_FAILURE() << "no store failure";
    return store::StoreError("none");
}

} // namespace orlamo::testing
