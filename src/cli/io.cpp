// Reading and writing the command's streams.
#include "cli/io.h"

#include "cli/args.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string.h> // memrchr
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::cli {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20; // first buffer for a pipe; it doubles as needed
// A streamed piece: small enough that input and output stay in the second-level cache and few fresh pages are
// touched, large enough that a call costs nothing next to its work.
constexpr std::size_t kPiece = std::size_t{1} << 16;

} // namespace

// Reads `fd` to its end. A regular file's remaining size is known: the buffer is sized once and filled by read()
// straight from the page cache; a pipe fills a buffer that doubles. Large buffers get huge pages where offered, which
// spares most of the page faults of first touching tens of megabytes.
std::string ReadAll(int fd) {
    std::size_t expected = 0;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const off_t at = lseek(fd, 0, SEEK_CUR);
        if (at >= 0 && st.st_size > at) expected = static_cast<std::size_t>(st.st_size - at);
    }
    std::string data;
    text::ReserveLarge(data, expected ? expected + 1 : kReadChunk); // one byte more: the end shows without growing
    data.resize(data.capacity());
    std::size_t size = 0;
    for (;;) {
        if (size == data.size()) {
            std::string bigger;
            text::ReserveLarge(bigger, 2 * data.size());
            bigger.assign(data);
            bigger.resize(bigger.capacity());
            data.swap(bigger);
        }
        const ssize_t got = read(fd, data.data() + size, data.size() - size);
        if (got > 0) {
            size += static_cast<std::size_t>(got);
        } else if (got == 0) {
            break;
        } else if (errno != EINTR) {
            throw UsageError("cannot read standard input");
        }
    }
    data.resize(size);
    return data;
}

void WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t put = write(fd, data.data(), data.size());
        if (put > 0) {
            data.remove_prefix(static_cast<std::size_t>(put));
        } else if (put < 0 && errno != EINTR) {
            throw std::runtime_error(std::string("cannot write standard output: ") + std::strerror(errno));
        }
    }
}

void LoadInput(Context& ctx) {
    ctx.input = ReadAll(STDIN_FILENO);
    if (ctx.utf8) ctx.input = ctx.FromBoundary(ctx.input, "standard input");
}

// NormalizeTimes without clean-up from `in` to `out`, one piece at a time: a piece is at least kPiece bytes
// (or the rest of the input) and ends after its last line feed; a longer line makes a longer piece.
void StreamNormalize(int in, int out, int shift) {
    std::string buf;
    std::size_t held = 0;     // bytes in `buf`
    std::size_t searched = 0; // buf[0, searched) holds no line feed
    std::size_t want = kPiece;
    bool end = false;
    while (!end || held > 0) {
        if (buf.size() < want) buf.resize(want);
        while (held < want && !end) {
            const ssize_t got = read(in, buf.data() + held, want - held);
            if (got > 0) {
                held += static_cast<std::size_t>(got);
            } else if (got == 0) {
                end = true;
            } else if (errno != EINTR) {
                throw std::runtime_error("cannot read standard input");
            }
        }
        std::size_t cut = held;
        if (!end) {
            const void* lf = memrchr(buf.data() + searched, '\n', held - searched);
            if (!lf) { // no line end yet: read on behind the bytes held
                searched = held;
                want = held + kPiece;
                continue;
            }
            cut = static_cast<std::size_t>(static_cast<const char*>(lf) - buf.data()) + 1;
        }
        WriteAll(out, text::NormalizeTimes(std::string_view(buf.data(), cut), shift, false, '.'));
        std::memmove(buf.data(), buf.data() + cut, held - cut);
        held -= cut;
        searched = 0;
        want = kPiece;
    }
}

} // namespace orlamo::cli
