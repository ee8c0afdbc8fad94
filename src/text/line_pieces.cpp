// Cutting a stream into pieces behind line breaks, with one buffer that only grows for a line longer than a piece.
#include "text/line_pieces.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <string.h> // memrchr
#include <string>
#include <thread>
#include <vector>

namespace orlamo::text {

namespace {

// Position behind the last byte of `breaks` in s[from, size), or 0 when there is none.
std::size_t BehindLastBreak(std::string_view s, std::size_t from, std::string_view breaks) {
    std::size_t behind = 0;
    for (const char b : breaks) {
        const std::size_t lo = std::max(from, behind);
        if (const void* at = memrchr(s.data() + lo, b, s.size() - lo))
            behind = static_cast<std::size_t>(static_cast<const char*>(at) - s.data()) + 1;
    }
    return behind;
}

// Reads the next piece into `buf`: the unfinished line the piece before left in `carry` first, then `piece` bytes
// more at a time until a break is among them, cut behind the last one; the new unfinished line is left in `carry`.
// Returns the piece's length and whether the input has ended (the piece then holds the rest of it, and may be empty).
std::pair<std::size_t, bool> ReadPiece(const ReadSome& read, std::size_t piece, std::string_view breaks,
                                       std::string& carry, std::string& buf) {
    std::size_t held = carry.size();
    if (buf.size() < held + piece) buf.resize(held + piece);
    std::memcpy(buf.data(), carry.data(), held);
    std::size_t searched = held; // the unfinished line holds no break
    for (;;) {
        const std::size_t want = searched + piece;
        if (buf.size() < want) buf.resize(std::max(want, 2 * buf.size()));
        while (held < want) {
            const std::size_t got = read(buf.data() + held, want - held);
            if (got == 0) {
                carry.clear();
                return {held, true};
            }
            held += got;
        }
        const std::size_t cut = BehindLastBreak(std::string_view(buf.data(), held), searched, breaks);
        if (cut == 0) { // no line end yet: read on behind the bytes held
            searched = held;
            continue;
        }
        carry.assign(buf.data() + cut, held - cut);
        return {cut, false};
    }
}

// The order the threads of TransformLinePieces keep: one reads at a time, taking the pieces in order, and the outputs
// are put in the same order. The first piece (in that order) whose reading, work or putting failed ends the run: no
// piece after it is read or put.
class PieceTurns {
public:
    // Waits until no other thread reads; the number of the piece to read now, or nothing when no piece is left.
    std::optional<std::size_t> TakeRead() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !reading_ || ended_ || failedAt_ != kNone; });
        if (ended_ || failedAt_ != kNone) return std::nullopt;
        reading_ = true;
        return nextRead_;
    }
    void ReadDone(bool end) {
        {
            const std::lock_guard lock(mutex_);
            reading_ = false;
            ++nextRead_;
            ended_ = end;
        }
        changed_.notify_all();
    }
    // Waits until the outputs of the pieces before `i` are put; false when piece `i` is not to be put.
    bool TakePut(std::size_t i) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return nextPut_ == i || i >= failedAt_; });
        return i < failedAt_;
    }
    void PutDone() {
        {
            const std::lock_guard lock(mutex_);
            ++nextPut_;
        }
        changed_.notify_all();
    }
    void Fail(std::size_t i, std::exception_ptr error) {
        {
            const std::lock_guard lock(mutex_);
            if (i < failedAt_) {
                failedAt_ = i;
                error_ = std::move(error);
            }
        }
        changed_.notify_all();
    }
    void RethrowFailure() const {
        if (error_) std::rethrow_exception(error_);
    }

private:
    static constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::mutex mutex_;
    std::condition_variable changed_;
    bool reading_ = false;
    bool ended_ = false;
    std::size_t nextRead_ = 0;
    std::size_t nextPut_ = 0;
    std::size_t failedAt_ = kNone;
    std::exception_ptr error_;
};

// One run of TransformLinePieces: every thread takes the next piece, works on it and puts its output, until no piece
// is left. The calling thread starts the others once the input proves longer than one piece.
class PieceRun {
public:
    PieceRun(const ReadSome& read, std::size_t piece, std::string_view breaks, const WorkOnPiece& work,
             const PutOutput& put, unsigned threads)
        : read_(read), piece_(piece), breaks_(breaks), work_(work), put_(put), threads_(threads) {}

    void Run() {
        TakePieces(true);
        for (std::thread& helper : helpers_)
            helper.join();
        turns_.RethrowFailure();
    }

private:
    void TakePieces(bool caller) {
        std::string buf, room;
        while (const std::optional<std::size_t> i = turns_.TakeRead()) {
            std::pair<std::size_t, bool> got;
            try {
                got = ReadPiece(read_, piece_, breaks_, carry_, buf);
            } catch (...) {
                turns_.Fail(*i, std::current_exception());
                return;
            }
            const auto [length, end] = got;
            turns_.ReadDone(end);
            if (caller && *i == 0 && !end) StartHelpers();
            try {
                const std::string_view output = length ? work_(std::string_view(buf.data(), length), room) : "";
                if (!turns_.TakePut(*i)) return;
                if (length) put_(output);
                turns_.PutDone();
            } catch (...) {
                turns_.Fail(*i, std::current_exception());
                return;
            }
        }
    }

    void StartHelpers() {
        try {
            while (helpers_.size() + 1 < threads_)
                helpers_.emplace_back([this] { TakePieces(false); });
        } catch (...) { // no more threads to be had: those there are do the work
        }
    }

    const ReadSome& read_;
    const std::size_t piece_;
    const std::string_view breaks_;
    const WorkOnPiece& work_;
    const PutOutput& put_;
    const unsigned threads_;
    PieceTurns turns_;
    std::string carry_; // the unfinished line behind the last piece read; only the reading thread touches it
    std::vector<std::thread> helpers_;
};

} // namespace

void TransformLinePieces(const ReadSome& read, std::size_t piece, std::string_view breaks, const WorkOnPiece& work,
                         const PutOutput& put, unsigned threads) {
    PieceRun(read, std::max<std::size_t>(piece, 1), breaks, work, put, std::max(threads, 1u)).Run();
}

void ForEachLinePiece(const ReadSome& read, std::size_t piece, std::string_view breaks, const TakePiece& take) {
    piece = std::max<std::size_t>(piece, 1);
    std::string buf(piece, '\0');
    std::size_t held = 0;     // bytes in `buf`
    std::size_t searched = 0; // buf[0, searched) holds no break
    for (bool end = false;;) {
        const std::size_t want = searched + piece;
        if (buf.size() < want) buf.resize(std::max(want, 2 * buf.size()));
        while (held < want && !end) {
            const std::size_t got = read(buf.data() + held, want - held);
            held += got;
            end = got == 0;
        }
        const std::string_view all(buf.data(), held);
        if (end) {
            if (held > 0) take(all);
            return;
        }
        const std::size_t cut = BehindLastBreak(all, searched, breaks);
        if (cut == 0) { // no line end yet: read on behind the bytes held
            searched = held;
            continue;
        }
        take(all.substr(0, cut));
        std::memmove(buf.data(), buf.data() + cut, held - cut);
        held -= cut;
        searched = 0;
    }
}

} // namespace orlamo::text
