#include "cli/ReportCheck.h"

#include "cli/CommandLine.h"
#include "cli/Failure.h"
#include "cli/Report.h"
#include "cli/System.h"
#include "runtime/Exception.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>

namespace ruvelt::cli {

namespace {

// A JSON value as far as the report's lines need one: an object's members,
// a string's decoded bytes, a number's or literal's text, and for every
// value its text as written.
struct Json {
    // Other covers numbers and the literals; arrays are not read, so a line that holds one is
    // rejected.
    enum class Type { Object, String, Other };
    Type type = Type::Other;
    std::string text; // decoded for a string
    // This points into the text being read, so it is copied into a string (as part.work is) before
    // that line goes away.
    std::string_view written;
    // When a name appears twice, the later value replaces the earlier one.
    std::map<std::string, Json> members;

    const Json* Member(const std::string& name) const
    {
        const auto found = members.find(name);
        return found == members.end() ? nullptr : &found->second;
    }
};

// Reads one JSON value; nothing on any error. Strings turn \udcXX (a lone
// low surrogate, which cli/Report.h writes for a byte that is not UTF-8)
// back into the byte.
class JsonReader {
public:
    explicit JsonReader(std::string_view text) : text_(text) {}

    // Anything other than white space after the value rejects the whole line.
    std::optional<Json> Whole()
    {
        std::optional<Json> value = Value(0);
        Space();
        if (at_ != text_.size())
            return std::nullopt;
        return value;
    }

private:
    // Objects nested more than 16 deep are rejected, which bounds the recursion.
    static constexpr int kMaxDepth = 16;

    void Space()
    {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r' || text_[at_] == '\n'))
            ++at_;
    }

    bool Take(char c)
    {
        Space();
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    std::optional<Json> Value(int depth)
    {
        Space();
        if (at_ >= text_.size() || depth > kMaxDepth)
            return std::nullopt;
        const std::size_t start = at_;
        Json value;
        if (text_[at_] == '{') {
            if (!Object(value, depth))
                return std::nullopt;
        } else if (text_[at_] == '"') {
            value.type = Json::Type::String;
            if (!String(value.text))
                return std::nullopt;
        } else {
            // Any other value is the longest run of these characters, with no check of its form:
            // "tru" or "1e" passes here, and Count or the comparison with "true" decides what it
            // means later.
            while (at_ < text_.size() && std::string_view("-+.eE0123456789truefalsn").find(text_[at_]) != std::string_view::npos)
                ++at_;
            value.text = text_.substr(start, at_ - start);
            // An empty run means the value starts with something else, such as '[' or ','.
            if (value.text.empty())
                return std::nullopt;
        }
        // The value's text as written, including spacing and member order; TakeRun compares
        // options by this text.
        value.written = text_.substr(start, at_ - start);
        return value;
    }

    bool Object(Json& value, int depth)
    {
        value.type = Json::Type::Object;
        // This skips the '{' that Value saw; "{}" is an empty object.
        ++at_;
        if (Take('}'))
            return true;
        do {
            std::string name;
            Space();
            // String does not skip white space itself, so Space runs first. A comma before '}'
            // fails here because String expects '"'.
            if (!String(name) || !Take(':'))
                return false;
            std::optional<Json> member = Value(depth + 1);
            if (!member)
                return false;
            value.members[name] = std::move(*member);
        } while (Take(','));
        return Take('}');
    }

    std::optional<unsigned> Hex4()
    {
        unsigned code = 0;
        if (at_ + 4 > text_.size())
            return std::nullopt;
        // Exactly four hex digits are needed, in upper or lower case: "00g1" or a text cut short
        // fails.
        const auto [end, error] = std::from_chars(text_.data() + at_, text_.data() + at_ + 4, code, 16);
        if (error != std::errc() || end != text_.data() + at_ + 4)
            return std::nullopt;
        at_ += 4;
        return code;
    }

    // The pair decoded below can reach at most 0x10ffff, so four bytes are always enough.
    static void AppendUtf8(std::string& out, unsigned code)
    {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xc0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xe0 | code >> 12);
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | code >> 18);
            out += static_cast<char>(0x80 | (code >> 12 & 0x3f));
            out += static_cast<char>(0x80 | (code >> 6 & 0x3f));
            out += static_cast<char>(0x80 | (code & 0x3f));
        }
    }

    bool Escape(std::string& out)
    {
        const char c = text_[at_++];
        const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
        if (const std::size_t k = simple.find(c); k != std::string_view::npos) {
            out += meaning[k];
            return true;
        }
        if (c != 'u')
            return false;
        std::optional<unsigned> code = Hex4();
        if (!code)
            return false;
        if (*code >= 0xdc80 && *code <= 0xdcff) {
            out += static_cast<char>(*code - 0xdc00);
            return true;
        }
        if (*code >= 0xd800 && *code <= 0xdbff) {
            if (text_.substr(at_, 2) != "\\u")
                return false;
            at_ += 2;
            const std::optional<unsigned> low = Hex4();
            if (!low || *low < 0xdc00 || *low > 0xdfff)
                return false;
            *code = 0x10000 + ((*code - 0xd800) << 10) + (*low - 0xdc00);
        }
        AppendUtf8(out, *code);
        return true;
    }

    bool String(std::string& out)
    {
        if (at_ >= text_.size() || text_[at_] != '"')
            return false;
        ++at_;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"')
                return true;
            // A raw control character inside a string rejects the line, as JSON demands.
            if (static_cast<unsigned char>(c) < 0x20)
                return false;
            if (c != '\\')
                out += c;
            else if (at_ >= text_.size() || !Escape(out))
                return false;
        }
        // The text ended before the closing quote.
        return false;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// Only a plain unsigned integer is taken: "1.0", "-1", "1e3", a quoted value or a value too large
// for 64 bits gives nothing.
std::optional<std::uint64_t> Count(const Json* value)
{
    std::uint64_t number = 0;
    if (!value || value->type != Json::Type::Other)
        return std::nullopt;
    const char* end = value->text.data() + value->text.size();
    const auto [last, error] = std::from_chars(value->text.data(), end, number);
    if (error != std::errc() || last != end)
        return std::nullopt;
    return number;
}

std::optional<std::string> Text(const Json* value)
{
    if (!value || value->type != Json::Type::String)
        return std::nullopt;
    return value->text;
}

struct ListSummary {
    std::optional<std::uint64_t> sources;
    std::optional<std::string> fingerprint;

    std::string Shown() const
    {
        // A member that is missing shows as "?", as in "2011 sources (?)".
        return (sources ? std::to_string(*sources) : "?") + " sources (" + fingerprint.value_or("?") + ")";
    }
};

ListSummary Summary(const Json& line)
{
    return {Count(line.Member("sources")), Text(line.Member("fingerprint"))};
}

struct Entry {
    std::string source;
    std::uint64_t index = 0;
    std::size_t line = 0;
    std::string outcome;
    std::size_t run = 0; // which of the report's runs wrote it, from 1
};

// What one report says.
struct Part {
    std::string file;
    bool usable = false; // begins with the line of a run
    std::string work;
    unsigned shard = 0, shards = 0;
    bool bySize = false; // which sources a shard takes follows their sizes, which the reports do not hold
    ListSummary listed, walked;
    bool ended = false;
    std::size_t runs = 0;
    std::vector<Entry> entries; // a source's last line only, but twice when one run wrote it twice
    std::map<std::string, std::size_t> latest; // a source's place in entries

    // The list this run went through: the run's own walk, else the one ahead.
    const ListSummary& List() const { return ended ? walked : listed; }
    std::string ShardName() const { return std::to_string(shard) + "/" + std::to_string(shards); }
};

class Checker {
public:
    // A folder is never opened; it is reported with EISDIR's text, and any other failure to open
    // with errno's.
    void Read(const std::string& file)
    {
        Part part;
        part.file = file;
        std::error_code ignored;
        std::ifstream in;
        const bool folder = std::filesystem::is_directory(PathFromName(file), ignored);
        if (!folder)
            in.open(PathFromName(file), std::ios::binary);
        if (!in.is_open()) {
            Find(FailureTextOf(FailureMessage(Failure::CannotOpenFile, {file}), ErrnoText(folder ? EISDIR : errno)));
            return;
        }
        std::size_t number = 0;
        // Lines are numbered from 1. getline keeps a trailing '\r', which the reader skips as
        // white space, so lines that end in CRLF still parse.
        for (std::string text; std::getline(in, text);)
            ReadLine(part, text, ++number);
        // A report without a valid run line first is left out of parts_, so Judge does not compare
        // it.
        if (!part.usable) {
            Find(file + ": does not begin with the line of a run");
            return;
        }
        // The fingerprint check is made only when the run line named one; the report is kept
        // either way.
        if (!part.ended)
            Find(file + ": the run did not finish");
        else if (part.listed.fingerprint && part.listed.fingerprint != part.walked.fingerprint)
            Find(file + ": the sources changed during the run (" + part.listed.Shown() + " listed at its start, " +
                 part.walked.Shown() + " walked)");
        parts_.push_back(std::move(part));
    }

    // Findings after all reports are read.
    void Judge()
    {
        // With no usable report there is nothing to compare. Finish then prints "0 reports" only
        // if no file gave a finding.
        if (parts_.empty())
            return;
        const Part& first = parts_.front();
        for (const Part& part : parts_) {
            // The first report is the yardstick for the shard count and the options.
            if (part.shards != first.shards)
                Find(part.file + ": shard " + part.ShardName() + " of a job of " + std::to_string(part.shards) +
                     " shards, not of " + std::to_string(first.shards) + " as " + first.file);
            if (part.work != first.work)
                Find(part.file + ": other options than " + first.file + "'s: " + part.work + ", not " + first.work);
        }
        // Reports whose lists have no fingerprint all compare equal to each other here.
        const Part& common = MostCommonList();
        for (const Part& part : parts_)
            if (part.List().fingerprint != common.List().fingerprint)
                Find(part.file + ": shard " + part.ShardName() + " saw " + part.List().Shown() + ", not the " +
                     common.List().Shown() + " of shard " + common.ShardName() + " in " + common.file);
        JudgeShards(first.shards);
        JudgeSources(common);
    }

    int Finish() const
    {
        // Any finding gives 1 and no totals.
        if (findings_ > 0)
            return 1;
        std::size_t sources = 0;
        std::map<std::string, std::size_t> outcomes;
        for (const Part& part : parts_) {
            sources += part.entries.size();
            for (const Entry& entry : part.entries)
                ++outcomes[entry.outcome];
        }
        std::string summary = std::to_string(parts_.size()) + (parts_.size() == 1 ? " report, " : " reports, ") +
                              std::to_string(sources) + " sources: ";
        // "failed" comes last and ends the line; other outcome texts are counted among the sources
        // but not named.
        for (const char* outcome : {"converted", "skipped", "failed"})
            summary += std::to_string(outcomes[outcome]) + " " + outcome + (outcome[0] == 'f' ? "\n" : ", ");
        WriteText(Channel::Output, summary);
        return 0;
    }

private:
    void Find(const std::string& finding)
    {
        ++findings_;
        WriteText(Channel::Error, std::string(kProgramName) + ": " + finding + "\n");
    }

    void ReadLine(Part& part, const std::string& text, std::size_t number)
    {
        const std::string where = part.file + ":" + std::to_string(number);
        const std::optional<Json> line = JsonReader(text).Whole();
        // A first line that is not a valid run line is dropped without a finding here; Read then
        // reports the whole file.
        const Json* run = line ? line->Member("run") : nullptr;
        if (number == 1 && run && TakeRun(part, *run))
            return;
        if (number == 1 || !line || line->type != Json::Type::Object) {
            if (number > 1)
                Find(where + ": not a line of a report");
            return;
        }
        if (run) {
            TakeLaterRun(part, *run, where);
        } else if (const Json* end = line->Member("end"); end && !part.ended) {
            part.walked = Summary(*end);
            part.ended = true;
        } else if (!TakeSource(part, *line, number)) {
            Find(where + ": not a line of a report");
        }
    }

    static bool TakeRun(Part& part, const Json& run)
    {
        const Json* work = run.Member("work");
        const std::optional<std::string> shard = Text(run.Member("shard"));
        if (!work || work->type != Json::Type::Object || !shard)
            return false;
        const std::size_t slash = shard->find('/');
        const char* end = shard->data() + shard->size();
        // "3/8" gives shard 3 of 8; "0/8", "9/8", "3" and "3/8x" are rejected, the last because
        // parsing has to reach the end.
        if (slash == std::string::npos ||
            std::from_chars(shard->data(), shard->data() + slash, part.shard).ptr != shard->data() + slash ||
            std::from_chars(shard->data() + slash + 1, end, part.shards).ptr != end || part.shard < 1 ||
            part.shard > part.shards)
            return false;
        part.work = work->written;
        const Json* bySize = work->Member("by_size");
        // Only the literal true counts; a missing member or any other value means the sources are
        // dealt round-robin.
        part.bySize = bySize && bySize->text == "true";
        part.listed = Summary(run);
        part.usable = true;
        part.runs = 1;
        return true;
    }

    // A run that --append-report added to the report: a rerun of the same
    // shard of the same job, whose lines tell the last word on its sources.
    void TakeLaterRun(Part& part, const Json& run, const std::string& where)
    {
        Part later;
        // A rerun that does not match is a finding, but its lines are still read into this part.
        if (!TakeRun(later, run) || later.work != part.work || later.shard != part.shard ||
            later.shards != part.shards || later.listed.fingerprint != part.listed.fingerprint)
            Find(where + ": a run of another shard, other options or other sources than the report's first");
        // runs counts from 1, and each entry is tagged with it, so TakeSource can tell a rerun's
        // line from a repeat within the same run.
        ++part.runs;
        part.ended = false;
    }

    static bool TakeSource(Part& part, const Json& line, std::size_t number)
    {
        const std::optional<std::string> source = Text(line.Member("source"));
        const std::optional<std::string> outcome = Text(line.Member("outcome"));
        const std::optional<std::uint64_t> index = Count(line.Member("index"));
        if (!source || !outcome || !index)
            return false;
        Entry entry{*source, *index, number, *outcome, part.runs};
        // If a source was written in run 1 and then in run 2, the run-2 line replaces the earlier
        // entry in place. If it appears twice in one run, both entries stay and latest points to
        // the second, which JudgeSources reports as the same file named twice.
        const auto [earlier, fresh] = part.latest.try_emplace(*source, part.entries.size());
        if (!fresh && part.entries[earlier->second].run != part.runs) {
            part.entries[earlier->second] = std::move(entry);
            return true;
        }
        earlier->second = part.entries.size();
        part.entries.push_back(std::move(entry));
        return true;
    }

    // The report whose list most reports share, the first of them on a tie.
    const Part& MostCommonList() const
    {
        // Each report's list is counted against all of them; because only a strictly greater count
        // wins, a tie keeps the earliest report.
        const Part* best = &parts_.front();
        std::size_t bestCount = 0;
        for (const Part& part : parts_) {
            const std::size_t count = std::count_if(parts_.begin(), parts_.end(), [&part](const Part& other) {
                return other.List().fingerprint == part.List().fingerprint;
            });
            if (count > bestCount) {
                best = &part;
                bestCount = count;
            }
        }
        return *best;
    }

    void JudgeShards(unsigned shards)
    {
        // Only reports with the first report's shard count are placed. With 4 shards and reports
        // for shards 1, 2 and 2, shard 2 is in two reports and shards 3 and 4 are in none.
        std::map<unsigned, std::vector<std::string>> files;
        for (const Part& part : parts_)
            if (part.shards == shards)
                files[part.shard].push_back(part.file);
        const std::string of = "/" + std::to_string(shards);
        for (unsigned shard = 1; shard <= shards; ++shard) {
            const std::vector<std::string>& named = files[shard];
            if (named.empty())
                Find("shard " + std::to_string(shard) + of + " is in no report");
            else if (named.size() > 1)
                Find("shard " + std::to_string(shard) + of + " is in more than one report: " + Joined(named));
        }
    }

    // Each source in one report only, and with a list every one of them.
    void JudgeSources(const Part& common)
    {
        std::map<std::string, std::vector<std::string>> reportsOf;
        // One flag per source of the common list, by index; entries only mark it when their report
        // is of that list and that shard count.
        std::vector<bool> seen(common.List().sources.value_or(0));
        for (const Part& part : parts_) {
            const bool ofCommon = part.shards == common.shards && part.List().fingerprint == common.List().fingerprint;
            for (const Entry& entry : part.entries) {
                reportsOf[entry.source].push_back(part.file);
                if (!ofCommon)
                    continue;
                // Without by_size, shard k takes every index i with i % shards == k - 1: index 17
                // of 4 shards belongs to shard 2. An index beyond the list's length is a finding
                // as well.
                if (entry.index >= seen.size() || (!part.bySize && entry.index % part.shards != part.shard - 1))
                    Find(part.file + ":" + std::to_string(entry.line) + ": " + OnOneLine(entry.source) + " is source " +
                         std::to_string(entry.index) + ", which is not of shard " + part.ShardName());
                else
                    seen[entry.index] = true;
            }
        }
        // The same name in two files is a finding, and so is one file whose entries hold the name
        // twice.
        for (const auto& [source, files] : reportsOf)
            if (files.size() > 1)
                Find(OnOneLine(source) + " is in more than one report: " + Joined(files));
        // Without a fingerprint there is no list to hold the reports against, so missing sources
        // are not looked for.
        if (!common.List().fingerprint)
            return;
        // The shard named is the one the index falls to round-robin: index 5 of 4 shards is put to
        // shard 2/4.
        for (std::uint64_t index = 0; index < seen.size(); ++index)
            if (!seen[index])
                Find("source " + std::to_string(index) + " of " + std::to_string(seen.size()) + " (shard " +
                     std::to_string(index % common.shards + 1) + "/" + std::to_string(common.shards) + ") is in no report");
    }

    // A name on a line of its own: one with a control character (a newline
    // is allowed in a name) as the report spells it.
    static std::string OnOneLine(const std::string& name)
    {
        // A name with a control character would break the finding's line, so it is written the way
        // the report spells it.
        const bool plain = std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
        return plain ? name : JsonString(name);
    }

    static std::string Joined(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    std::vector<Part> parts_;
    std::size_t findings_ = 0;
};

} // namespace

// The order matters: Judge compares only the reports that Read kept, and Finish returns 0 only
// when neither step found anything.
int CheckReports(const std::vector<std::string>& reports)
{
    Checker checker;
    for (const std::string& report : reports)
        checker.Read(report);
    checker.Judge();
    return checker.Finish();
}

} // namespace ruvelt::cli
