// Fuzz target of the credential codings: the stored "UserID" (DecodeUserId) and the request's `id` parameter
// (DecodeRequestId). The first byte chooses the mode:
// - decode: the rest is a stored value or an id as it may arrive; decoding must not crash nor overflow, and an id
//   that decodes must encode back to itself;
// - round trip: the rest gives a credential, a seed and a request time; decoding what was encoded gives the
//   credential back, and so do the login and password read out of a credential built from them.
#include "net/credentials.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net = orlamo::net;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    FuzzedDataProvider in(data + 1, size - 1);
    if (data[0] & 1) {
        const std::int64_t time = in.ConsumeIntegral<std::int64_t>();
        const std::string text = in.ConsumeRemainingBytesAsString();
        auto buffer = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), buffer.get());
        const std::string_view bytes(buffer.get(), text.size());
        const std::string credential = net::DecodeUserId(bytes);
        if (credential.size() > bytes.size() / 4) std::abort(); // each character takes at least "0;0;"
        if (const std::optional<std::string> fromId = net::DecodeRequestId(bytes, time)) {
            if (fromId->size() > bytes.size() / 2) std::abort(); // each byte takes at least "0|"
            if (net::DecodeRequestId(net::EncodeRequestId(*fromId, time), time) != fromId) std::abort();
        }
        (void)net::LoginOfCredential(bytes);
        (void)net::PasswordOfCredential(bytes);
        return 0;
    }
    const std::uint64_t seed = in.ConsumeIntegral<std::uint64_t>();
    const std::int64_t time = in.ConsumeIntegral<std::int64_t>();
    const int login = in.ConsumeIntegralInRange(129, 9999);
    const std::string password = in.ConsumeRemainingBytesAsString();
    const std::string credential = net::CredentialString(login, password);
    if (net::DecodeUserId(net::EncodeUserId(credential, net::SeededAddends(seed))) != credential) std::abort();
    if (net::DecodeRequestId(net::EncodeRequestId(credential, time), time) != credential) std::abort();
    if (net::DecodeRequestId(net::EncodeRequestId(password, time), time) != password) std::abort();
    // A password of five characters or more carries all five digits of the login.
    if (password.size() >= 5) {
        if (net::PasswordOfCredential(credential) != password) std::abort();
        const std::string digits = std::to_string(login);
        const std::string name = "tv" + std::string(4 - digits.size(), '0') + digits;
        if (net::LoginOfCredential(credential) != name.substr(0, 2) + std::to_string(login)) std::abort();
        if (net::LoginNumber(name) != login) std::abort();
    }
    return 0;
}
