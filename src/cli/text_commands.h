// The text commands of orlamo-cli: each reads stdin (a text or a TSV table), calls one text engine and returns
// its output. They need neither the store, the network nor the toolkit, and run in orlamo-cli's own process.
#pragma once

#include "cli/context.h"
#include "text/abbreviation.h"
#include "text/auto_replace.h"

#include <string>
#include <vector>

namespace orlamo::cli {

std::string CmdNormalize(Context& ctx);
std::string CmdPattern(Context& ctx);
std::string CmdAutoReplace(Context& ctx);
std::string CmdAbbreviate(Context& ctx);
std::string CmdVariant(Context& ctx);
std::string CmdDedupe(Context& ctx);
std::string CmdXml(Context& ctx);
std::string CmdCase(Context& ctx);

// A pairs file (TEXT REPL) and a rules file (PRIOR FIND_TYPE SP_TYPE ZONE_FIND DEYSTVIE) named by an argument; a
// faulty one is a UsageError naming its line.
std::vector<text::ReplacePair> ReadPairsFile(Context& ctx, const std::string& path);
std::vector<text::AbbrevRule> ReadRulesFile(Context& ctx, const std::string& path);

} // namespace orlamo::cli
