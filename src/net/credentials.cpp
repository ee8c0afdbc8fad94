// Credential string, "UserID" coding and the request id.
#include "net/credentials.h"

#include <charconv>
#include <memory>
#include <random>

namespace orlamo::net {

namespace {

// Whether plain char is signed depends on the platform. Going through signed char makes byte 0xC0
// count as -64 everywhere, which is what the -128 to 127 check in DecodeRequestId expects.
int Signed(char c) {
    return static_cast<signed char>(c);
}

// A whole decimal number filling the text exactly (an optional leading '-').
std::optional<long long> ParseWhole(std::string_view s) {
    long long v = 0;
    if (s.empty()) return std::nullopt;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars skips no blanks and takes no '+'. A number too large for long long sets ec, and
    // "12x" leaves p before the end, so both give nullopt.
    if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace

std::optional<int> LoginNumber(std::string_view login) {
    // The length is checked first, so the four digits[] reads below stay in range.
    if (login.size() != 6 || login.substr(0, 2) != "tv") return std::nullopt;
    const std::string_view digits = login.substr(2);
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    const int n = (digits[0] - '0') * 1000 + (digits[1] - '0') * 100 + (digits[2] - '0') * 10 + (digits[3] - '0');
    // Numbers below 27 are refused: 26 + 9973 is 9999, four digits, while 27 gives 10000.
    // LoginOfCredential relies on five digits.
    if (std::to_string(n + kLoginOffset).size() != 5) return std::nullopt;
    return n;
}

std::string CredentialString(int loginNumber, std::string_view password) {
    const std::string digits = std::to_string(loginNumber + kLoginOffset);
    std::string out;
    size_t i = 0;
    for (; i < password.size(); ++i) {
        // Login 129 gives the digits 10102, so the password "abcdefg" becomes "1a0b1c0d2efg" and
        // "ab" becomes "1a0b". An empty password gives an empty credential.
        if (i < digits.size()) out += digits[i];
        out += password[i];
    }
    return out;
}

std::string LoginOfCredential(std::string_view credential) {
    std::string digits;
    for (size_t i = 0; i < credential.size() && i < 9; i += 2)
        digits += credential[i];
    auto n = ParseWhole(digits);
    // ParseWhole accepts a leading '-', so a sign is refused here. Empty digits have already
    // failed there, which keeps digits[0] valid.
    if (!n || digits[0] == '-' || digits[0] == '+') return {};
    return "tv" + std::to_string(*n - kLoginOffset);
}

std::string PasswordOfCredential(std::string_view credential) {
    std::string out;
    for (size_t i = 0; i < credential.size(); ++i) {
        // Skips indexes 0, 2, 4, 6 and 8, the places CredentialString gives to digits. From index
        // 10 on, everything is password.
        if (i < 10 && i % 2 == 0) continue;
        out += credential[i];
    }
    return out;
}

AddendSource SeededAddends(std::uint64_t seed) {
    // std::function copies its target. The shared pointer lets the copies advance one engine
    // instead of each repeating the same sequence.
    auto engine = std::make_shared<std::mt19937_64>(seed);
    return [engine] { return std::uniform_int_distribution<int>(1, kUserIdAddendBound)(*engine); };
}

std::string EncodeUserId(std::string_view credential, const AddendSource& addends) {
    std::string out;
    for (char c : credential) {
        const int k = addends();
        // 'A' (65) with k = 10 is written "525;10;". DecodeUserId takes 525 / 7 - 10 and gets 65
        // back.
        out += std::to_string((Signed(c) + k) * kUserIdMultiplier);
        out += ';';
        out += std::to_string(k);
        out += ';';
    }
    return out;
}

std::string DecodeUserId(std::string_view userId) {
    std::string out;
    size_t pos = 0;
    for (;;) {
        const size_t a = userId.find(';', pos);
        if (a == std::string_view::npos) break;
        const size_t b = userId.find(';', a + 1);
        if (b == std::string_view::npos) break;
        auto first = ParseWhole(userId.substr(pos, a - pos));
        auto second = ParseWhole(userId.substr(a + 1, b - a - 1));
        if (!first || !second) return {};
        // Modulo 2^64: the low 8 bits of the difference without a signed overflow when the numbers are huge.
        const auto difference =
            static_cast<unsigned long long>(*first / kUserIdMultiplier) - static_cast<unsigned long long>(*second);
        out += static_cast<char>(static_cast<unsigned char>(difference & 0xFF));
        pos = b + 1;
    }
    return out;
}

std::string EncodeRequestId(std::string_view credential, std::int64_t timeSeconds) {
    const int t = static_cast<int>(timeSeconds % 100);
    std::string out;
    for (char c : credential) {
        // At time 1234 T is 34, so 'A' (65) becomes (65 + 34) * 13, written "1287|".
        out += std::to_string((Signed(c) + t) * kIdMultiplier);
        out += '|';
    }
    return out;
}

std::optional<std::string> DecodeRequestId(std::string_view id, std::int64_t timeSeconds) {
    const int t = static_cast<int>(timeSeconds % 100);
    std::string out;
    size_t pos = 0;
    // An empty id gives an empty credential, not nullopt. Text after the last '|' makes the id
    // malformed, whereas DecodeUserId ignores such a tail.
    while (pos < id.size()) {
        const size_t bar = id.find('|', pos);
        if (bar == std::string_view::npos) return std::nullopt;
        auto v = ParseWhole(id.substr(pos, bar - pos));
        if (!v || *v % kIdMultiplier != 0) return std::nullopt;
        const long long c = *v / kIdMultiplier - t;
        // Checked before the narrowing below, which would otherwise wrap an out-of-range value
        // into some other character.
        if (c < -128 || c > 127) return std::nullopt;
        out += static_cast<char>(static_cast<unsigned char>(c & 0xFF));
        pos = bar + 1;
    }
    return out;
}

} // namespace orlamo::net
