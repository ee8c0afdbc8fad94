// The subscriber's credential: the login digits interleaved with the password, its stored "UserID" coding,
// and the `id` query parameter every request carries. The constants are shared by the client and the service.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orlamo::net {

// Added to the login number: "tv0129" ... "tv9999" give the five digits 10102 ... 19972.
inline constexpr int kLoginOffset = 9973;
// "UserID": each character c (signed 8-bit) is written as (c + k) * kUserIdMultiplier ";" k ";".
inline constexpr int kUserIdMultiplier = 7;
// The random addend k of each character is drawn from 1 ... kUserIdAddendBound.
inline constexpr int kUserIdAddendBound = 97;
// The `id` parameter: each byte b (signed 8-bit) of the credential as (b + T) * kIdMultiplier "|",
// T being the request time in seconds modulo 100.
inline constexpr int kIdMultiplier = 13;

// The login number of a login typed as "tv" + four characters, when it is valid: exactly 6 characters,
// "tv" in lower case, the last four a decimal number n with n + kLoginOffset of exactly five digits.
std::optional<int> LoginNumber(std::string_view login);

// The credential string: the five digits of loginNumber + kLoginOffset interleaved with the password
// (digit, character, digit, character ...), then the rest of the password. A password shorter than five
// characters takes only as many digits.
std::string CredentialString(int loginNumber, std::string_view password);

// The login shown for a credential: characters 1, 3, 5, 7, 9 read as a number minus kLoginOffset, as
// "tv" + that number; empty when they are not a number.
std::string LoginOfCredential(std::string_view credential);
// The password of a credential (the characters between and after the digits).
std::string PasswordOfCredential(std::string_view credential);

// Draws one addend in 1 ... kUserIdAddendBound.
using AddendSource = std::function<int()>;
// A source seeded from the given value (the dialog seeds it with the current time).
AddendSource SeededAddends(std::uint64_t seed);

std::string EncodeUserId(std::string_view credential, const AddendSource& addends);
// Reverses EncodeUserId: pairs "first;second;" give the low 8 bits of first / multiplier - second. Text after
// the last ';' is ignored. Any number that does not convert gives an empty credential.
std::string DecodeUserId(std::string_view userId);

// The `id` query parameter of a request sent at `timeSeconds`.
std::string EncodeRequestId(std::string_view credential, std::int64_t timeSeconds);
// The service's side: the credential back from `id` and the request's time; nullopt when malformed.
std::optional<std::string> DecodeRequestId(std::string_view id, std::int64_t timeSeconds);

} // namespace orlamo::net
