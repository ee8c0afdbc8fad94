// Fuzz target of the strict UTF-8 decoder (orlamo-cli --utf8) against the lenient one and an independent reading of
// the Unicode standard's table of well-formed byte sequences (Table 3-7): the strict decoder accepts exactly the
// well-formed inputs, refuses the others at the first byte of the first ill-formed sequence, reads what it accepts
// as FromUtf8 does, and gives back the input through ToUtf8 when every character is in the code page.
#include "platform/cp1251.h"
#include "platform/w1251_literal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The length of the longest well-formed start of `s`, after Table 3-7; the code points seen on the way.
std::size_t WellFormedPrefix(std::string_view s, bool* allInPage) {
    *allInPage = true;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF; // range of the second byte
        if (b <= 0x7F) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
        } else if (b == 0xE0) {
            len = 3, lo = 0xA0;
        } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
            len = 3;
        } else if (b == 0xED) {
            len = 3, hi = 0x9F;
        } else if (b == 0xF0) {
            len = 4, lo = 0x90;
        } else if (b >= 0xF1 && b <= 0xF3) {
            len = 4;
        } else if (b == 0xF4) {
            len = 4, hi = 0x8F;
        } else {
            return i;
        }
        if (s.size() - i < len) return i;
        const auto second = static_cast<unsigned char>(s[i + 1]);
        if (second < lo || second > hi) return i;
        for (std::size_t k = 2; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < 0x80 || c > 0xBF) return i;
        }
        // Decoded only to ask whether the page has it.
        char32_t cp = b & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (std::size_t k = 1; k < len; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        bool inPage = false;
        for (char32_t p : orlamo::cp1251::kHighCodePoints)
            inPage = inPage || p == cp;
        *allInPage = *allInPage && inPage;
        i += len;
    }
    return i;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An exactly sized copy: a read past the end is caught.
    auto buffer = std::make_unique<char[]>(size);
    std::copy(data, data + size, buffer.get());
    const std::string_view input(buffer.get(), size);

    bool allInPage = false;
    const std::size_t good = WellFormedPrefix(input, &allInPage);
    std::size_t offset = size + 1;
    const std::optional<std::string> strict = orlamo::cp1251::FromUtf8Strict(input, &offset);
    if (good == size) {
        if (!strict || offset != size + 1) std::abort(); // well-formed, and the offset untouched
        if (*strict != orlamo::cp1251::FromUtf8(input)) std::abort();
        if (allInPage && orlamo::cp1251::ToUtf8(*strict) != input) std::abort();
    } else {
        if (strict || offset != good) std::abort();
        // The well-formed start alone is accepted.
        if (!orlamo::cp1251::FromUtf8Strict(input.substr(0, good))) std::abort();
    }
    // Any Windows-1251 text (the input read as such) comes back from its UTF-8 form.
    if (orlamo::cp1251::FromUtf8Strict(orlamo::cp1251::ToUtf8(input)) != std::string(input)) std::abort();
    return 0;
}
