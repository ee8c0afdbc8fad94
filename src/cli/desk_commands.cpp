// pages, changes and find: thin shells over the list's pages, change reports and title search.
#include "cli/desk_commands.h"

#include "cli/args.h"
#include "cli/console.h"
#include "cli/store_commands.h"
#include "list/core/changes.h"
#include "list/core/pages.h"
#include "list/core/title_search.h"
#include "platform/civil_date.h"
#include "platform/cp1251.h"
#include "text/tsv.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

namespace orlamo::cli {

namespace {

// A Windows-1251 text as the terminal shows it.
std::string Shown(const std::string& text, const Context& ctx) {
    // Without --utf8 the text goes back in the same bytes in which the arguments came.
    return ctx.utf8 ? cp1251::ToUtf8(text) : text;
}

// The page `name` of the store; a page the store does not have is bad input.
list::Page PageNamed(store::Transaction& tx, const std::string& name, const Context& ctx) {
    std::optional<list::Page> page = list::ReadPage(tx, name);
    if (!page) throw UsageError("there is no page '" + Shown(name, ctx) + "'");
    return std::move(*page);
}

} // namespace

// An unknown page throws out of PageNamed before any programme is looked up. A channel without a
// programme does not stop the call: it is named on stderr and the keys of the others are still
// returned.
std::vector<std::int64_t> PageKeys(store::Transaction& tx, const std::string& name, const store::Date& date,
                                   const Context& ctx) {
    const list::PageProgrammes programmes = list::ProgrammesOfPage(tx, date, PageNamed(tx, name, ctx));
    for (const std::string& channel : programmes.missing)
        ConsolePrinter::RawLine(stderr, "no programme of the page's channel " + Shown(channel, ctx) + " on that date");
    return programmes.keys;
}

// Lists, saves or deletes pages, chosen by the first word; no word at all means the list. The
// words are checked before the store is opened, so a wrong call is refused without a connection.
// One transaction covers the whole job, and set and delete return empty output.
std::string CmdPages(Context& ctx) {
    Args args(ctx.words, {"db", "db-user", "db-password"}, {});
    const std::vector<std::string>& words = args.Positional();
    const std::string job = words.empty() ? std::string() : words[0];
    if (!job.empty() && job != "set" && job != "delete") throw UsageError("usage: " + ctx.usage);
    // The count includes the job itself: "set", a name and one channel make 3 words, while
    // "delete" and a name make exactly 2.
    if (job == "set" && words.size() < 3) throw UsageError("pages set takes a name and at least one channel");
    if (job == "delete" && words.size() != 2) throw UsageError("pages delete takes one name");

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    std::string out;
    if (job.empty()) {
        // One line a page: its name, then its channels in order, tab-separated.
        for (const list::Page& page : list::ReadPages(tx)) {
            out += page.name;
            for (const std::string& channel : page.channels)
                out += "\t" + channel;
            out += "\n";
        }
    } else if (job == "set") {
        try {
            // Everything after the name is a channel, in the order given: "set A 5 3" saves page A
            // with channels 5 and 3.
            list::SavePage(tx, {words[1], std::vector<std::string>(words.begin() + 2, words.end())});
        } catch (const std::invalid_argument& e) {
            // Turns a page that SavePage rejects into bad input; the exception's text is converted
            // from Windows-1251 for the terminal.
            throw UsageError(cp1251::ToUtf8(e.what()));
        }
    } else if (!list::DeletePage(tx, words[1])) {
        // The throw below skips the common Commit at the end, so the transaction is finished here
        // first.
        tx.Commit();
        throw std::runtime_error("there is no page '" + cp1251::ToUtf8(words[1]) + "'");
    }
    tx.Commit();
    return out;
}

// Reads the changes inside one transaction and formats them after it is committed, since both
// reports are made from the list already in memory. The date is parsed before the store is opened,
// so a bad one costs no connection.
std::string CmdChanges(Context& ctx) {
    Args args(ctx.words, {"date", "page", "db", "db-user", "db-password"}, {"since-export", "tsv"});
    args.ExpectPositional(0, ctx.usage);
    list::ChangesRequest request;
    request.date = ParseListDate(args.Required("date"));
    request.sinceExport = args.Flag("since-export");

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    // Narrows the request to the page's channels; without --page they stay as the request was
    // created. An unknown page throws here, before anything is read for the report.
    if (auto name = args.Value("page")) request.channels = PageNamed(tx, *name, ctx).channels;
    const std::vector<list::ChannelDayChanges> changes = list::ReadChanges(tx, request);
    tx.Commit();
    std::string out;
    if (args.Flag("tsv")) {
        for (const std::vector<std::string>& row : list::ChangeReportRows(changes)) {
            for (std::size_t i = 0; i < row.size(); ++i) {
                // The tab goes before every field but the first, so a row of 3 fields gets 2 tabs
                // and none at its end.
                if (i) out += '\t';
                text::AppendTsvField(out, row[i]);
            }
            out += '\n';
        }
    } else {
        for (const std::string& line : list::ChangeReportLines(changes))
            out += line + "\n";
    }
    return out;
}

// Searches titles with one positional text, so a phrase of several words must arrive as a single
// argument. Both dates are optional and are settled before the store is opened; the hits keep the
// order in which FindTitles returns them.
std::string CmdFind(Context& ctx) {
    Args args(ctx.words, {"from", "to", "page", "db", "db-user", "db-password"}, {});
    args.ExpectPositional(1, ctx.usage);
    list::SearchRequest request;
    request.text = args.Positional()[0];
    if (auto from = args.Value("from")) request.from = ParseListDate(*from, "--from");
    // An explicit --to is kept as given. With --from alone, the end is 6 days later: from 1 March
    // it is 7 March, seven days counting both ends. With --to alone the start stays unset.
    if (auto to = args.Value("to")) request.to = ParseListDate(*to, "--to");
    // A week from --from, as the search window offers it.
    if (request.from && !request.to) request.to = platform::CivilFromDays(platform::DaysFromCivil(*request.from) + 6);

    store::Database db = OpenCommandStore(args, ctx);
    store::Transaction tx(db);
    tx.Start();
    if (auto name = args.Value("page")) request.channels = PageNamed(tx, *name, ctx).channels;
    std::string out;
    for (const list::SearchHit& hit : list::FindTitles(tx, request))
        out += platform::FormatDate(hit.day) + "\t" + hit.chenelId + "\t" + hit.time + "\t" + hit.title + "\n";
    // The text is returned only after the commit, so a commit that throws leaves the command
    // without output.
    tx.Commit();
    return out;
}

} // namespace orlamo::cli
