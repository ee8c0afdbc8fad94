// Reading and writing the command's streams.
#include "cli/io.h"

#include "cli/args.h"
#include "text/line_pieces.h"
#include "text/pattern_engine.h"
#include "text/time_normalizer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <sched.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace orlamo::cli {

namespace {

constexpr std::size_t kReadChunk = std::size_t{1} << 20; // first buffer for a pipe; it doubles as needed
// A streamed piece: small enough that input and output stay in the second-level cache and few fresh pages are
// touched, large enough that a call costs nothing next to its work.
constexpr std::size_t kPiece = std::size_t{1} << 16;
// A piece of the normalisation, which several threads share: large enough that the threads seldom wait for each
// other's turns, small enough that a thread's input and output stay in its second-level cache (pieces of 1 MB took
// half as much time again as pieces of 256 kB, with two threads on 32 MB).
constexpr std::size_t kNormalizePiece = std::size_t{1} << 18;
// The most threads one normalisation runs on: reading and writing take turns, and beyond a few threads the turns take
// longer than the work between them.
constexpr int kMostNormalizeThreads = 4;

// One read() of at most `room` bytes into `to`: how many came, 0 at the end; a UsageError when `fd` cannot be read.
std::size_t ReadSome(int fd, char* to, std::size_t room) {
    for (;;) {
        const ssize_t got = read(fd, to, room);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno != EINTR) throw UsageError(std::string("cannot read standard input: ") + std::strerror(errno));
    }
}

// `in` handed to `work` in pieces that end behind a byte of `breaks`; what `work` gives for each is written to `out`.
void StreamLines(int in, int out, std::string_view breaks,
                 const std::function<std::string_view(std::string_view piece)>& work) {
    text::ForEachLinePiece([in](char* to, std::size_t room) { return ReadSome(in, to, room); }, kPiece, breaks,
                           [out, &work](std::string_view piece) { WriteAll(out, work(piece)); });
}

// One thread for each processor this process may run on, up to kMostNormalizeThreads.
unsigned NormalizeThreads() {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return static_cast<unsigned>(std::clamp(CPU_COUNT(&cpus), 1, kMostNormalizeThreads));
}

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
        const std::size_t got = ReadSome(fd, data.data() + size, data.size() - size);
        if (got == 0) break;
        size += got;
    }
    data.resize(size);
    return data;
}

void DiscardAll(int fd) {
    char buf[1 << 16];
    while (ReadSome(fd, buf, sizeof buf) > 0) {
    }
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
    ctx.stdinTaken = true;
    ctx.input = ReadAll(STDIN_FILENO);
    if (ctx.utf8) ctx.input = ctx.FromBoundary(ctx.input, "standard input");
}

// NormalizeTimes without clean-up from `in` to `out`, in pieces cut behind a line feed, on as many threads as there
// are processors to run them: nothing of a piece's result depends on the pieces before it.
void StreamNormalize(int in, int out, int shift) {
    const auto readIn = [in](char* to, std::size_t room) { return ReadSome(in, to, room); };
    const auto normalize = [shift](std::string_view piece, std::string& room) {
        return text::NormalizeTimesInto(piece, shift, '.', room);
    };
    const auto writeOut = [out](std::string_view output) { WriteAll(out, output); };
    try {
        text::TransformLinePieces(readIn, kNormalizePiece, "\n", normalize, writeOut, NormalizeThreads());
    } catch (const UsageError& e) {
        throw std::runtime_error(e.what()); // a stream that breaks off is a failed run here (exit 1)
    }
}

// In pieces cut behind any line break: no match holds one, so none is cut in two.
void StreamPattern(int in, int out, const text::PatternPair& pair) {
    std::string result;
    StreamLines(in, out, "\r\n", [&](std::string_view piece) {
        bool deleted = false;
        return pair.Rewrite(piece, result, deleted);
    });
}

} // namespace orlamo::cli
