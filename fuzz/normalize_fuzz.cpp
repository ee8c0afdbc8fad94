// Fuzz target for broadcast time normalisation: the first three bytes choose the shift, the clean-up switch (with the
// size of the streamed pieces) and the separator, the rest is the text. The text is copied into a buffer of its exact
// size, and NormalizeTimesTo writes into one of exactly the promised worst-case size, so any read or write past their
// ends is caught by AddressSanitizer. Without clean-up the result must be the plain byte-by-byte transcription's, and
// the text streamed in pieces cut behind line feeds, on two threads, must give it too.
#include "../tests/text/time_normalizer_reference.h"
#include "text/line_pieces.h"
#include "text/time_normalizer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    // Shifts -127..126 as they come; -128 and 127 stand for the two ends of int.
    const auto raw = static_cast<int8_t>(data[0]);
    const int shift = raw == INT8_MIN ? INT32_MIN : raw == INT8_MAX ? INT32_MAX : raw;
    const bool cleanUp = (data[1] & 1) != 0;
    const char separator = static_cast<char>(data[2]);
    const size_t length = size - 3;
    std::unique_ptr<char[]> text(new char[length]);
    std::copy(data + 3, data + size, text.get());

    const std::string_view whole(text.get(), length);
    const std::string out = orlamo::text::NormalizeTimes(whole, shift, cleanUp, separator);

    // The output grows by at most one byte per rewritten time, and a time takes at least four input bytes.
    if (out.size() > length + length / 4 + 1) std::abort();
    if (!cleanUp) {
        std::unique_ptr<char[]> room(new char[orlamo::text::NormalizedCapacity(length)]);
        const char* end = orlamo::text::NormalizeTimesTo(whole, shift, separator, room.get());
        if (std::string_view(room.get(), static_cast<size_t>(end - room.get())) != out) std::abort();
        if (out != orlamo::testref::ReferenceNormalizePlain(whole, shift, separator)) std::abort();
    }
    // Without clean-up a cut after a line feed changes nothing.
    if (const size_t lf = whole.find('\n'); !cleanUp && lf != std::string_view::npos) {
        const std::string pieces = orlamo::text::NormalizeTimes(whole.substr(0, lf + 1), shift, false, separator) +
                                   orlamo::text::NormalizeTimes(whole.substr(lf + 1), shift, false, separator);
        if (pieces != out) std::abort();
    }
    if (!cleanUp) {
        std::size_t at = 0;
        std::string joined;
        orlamo::text::TransformLinePieces(
            [&](char* to, std::size_t room) {
                const std::size_t n = std::min(room, length - at);
                std::memcpy(to, text.get() + at, n);
                at += n;
                return n;
            },
            1 + data[1] / 2, "\n",
            [&](std::string_view piece, std::string& room) {
                return orlamo::text::NormalizeTimesInto(piece, shift, separator, room);
            },
            [&](std::string_view output) { joined += output; }, 2);
        if (joined != out) std::abort();
    }
    return 0;
}
