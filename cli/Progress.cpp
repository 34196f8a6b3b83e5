/*
 * Keeps a batch's counts and byte totals and shows them on standard error as one line that is
 * redrawn in place: a carriage return, the text, then the clear-to-line-end sequence. Converted
 * and Skipped update the counts and redraw at most every 200 ms. Say and Failed first erase the
 * drawn line, print their own line and then redraw the progress line at once below it. drawn_
 * records whether the cursor sits on an unfinished progress line. Line picks its parts through
 * Fitted by rank so that they fit the terminal, and Finish draws one last time before ending with
 * the summary or a bare newline.
 */
#include "cli/Progress.h"

#include "cli/Messages.h"
#include "cli/System.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace ruvelt::cli {

namespace {

// At most five drawings a second.
constexpr auto kInterval = std::chrono::milliseconds(200);
// The width of a terminal that does not say.
constexpr unsigned kDefaultColumns = 80;

void Print(const std::string& text)
{
    WriteText(Channel::Error, text);
}

// Below 99.95 there is one decimal (57.34 gives "57.3"); from there on there are none (123.4 gives
// "123"), so 99.96 shows as "100" and not as "100.0".
std::string Rate(double perSecond, const char* unit)
{
    char text[32];
    std::snprintf(text, sizeof text, perSecond < 99.95 ? "%.1f %s" : "%.0f %s", perSecond, unit);
    return text;
}

struct Part {
    std::string text;
    int rank; // 0 is kept longest
};
constexpr int kMaxRank = 5;

// As many of the parts as the width holds, the lowest ranks first, shown in
// their order; the first cut when even it does not fit. One column stays
// free, so that the terminal does not wrap the line.
std::string Fitted(const std::vector<Part>& parts, std::size_t width)
{
    std::vector<bool> kept(parts.size());
    std::size_t length = 0;
    // Ranks are taken in turn and each separator counts as 2 columns. With width 20, the rank 0
    // "412/2011 files (20%)" uses exactly 20, and "0:28 left" would add 11, so it is dropped. A
    // part that does not fit is skipped, but a shorter part of a later rank can still get in.
    for (int rank = 0; rank <= kMaxRank; ++rank)
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].rank != rank)
                continue;
            const std::size_t added = (length ? 2 : 0) + parts[i].text.size();
            if (length + added <= width) {
                kept[i] = true;
                length += added;
            }
        }
    std::string line;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (kept[i])
            line += (line.empty() ? "" : ", ") + parts[i].text;
    // This happens only when nothing fits at all; the first part (the count, in Line) is then cut
    // to the width.
    if (line.empty() && !parts.empty())
        line = parts.front().text.substr(0, width);
    return line;
}

} // namespace

// The line is drawn at once, so it shows before the first source ends.
Progress::Progress(std::optional<std::size_t> total, Display display) : total_(total), display_(display)
{
    Show(true);
}

void Progress::Converted(std::uint64_t bytesRead, std::uint64_t bytesWritten, bool incomplete)
{
    ++converted_;
    incomplete_ += incomplete ? 1 : 0;
    bytesRead_ += bytesRead;
    bytesWritten_ += bytesWritten;
    Show(false);
}

// Nothing is redrawn here; the next Show draws the corrected totals.
void Progress::TakeBackConverted(std::uint64_t bytesRead, std::uint64_t bytesWritten, bool incomplete)
{
    --converted_;
    incomplete_ -= incomplete ? 1 : 0;
    bytesRead_ -= bytesRead;
    bytesWritten_ -= bytesWritten;
}

void Progress::Skipped()
{
    ++skipped_;
    Show(false);
}

void Progress::Failed(const std::string& line)
{
    ++failed_;
    Say(line);
}

// The line takes the progress line's place, which is drawn anew below it.
void Progress::Say(const std::string& line)
{
    // If a progress line is showing, "\r" and the clear sequence erase it, so the message starts
    // at column 0. The message ends with a newline, and the progress line is drawn again on the
    // next line.
    std::string text = drawn_ ? std::string("\r").append(kClearToLineEnd) : std::string();
    Print(text.append(line).append("\n"));
    drawn_ = false;
    Show(true);
}

bool Progress::Finish()
{
    // Drawing now, ignoring the 200 ms limit, makes the final counts visible. The summary then
    // goes on a new line, or a bare newline leaves the cursor below the progress line.
    Show(true);
    if (display_.summary)
        Print(std::string(drawn_ ? "\n" : "").append(Summary()).append("\n"));
    else if (drawn_)
        Print("\n");
    return failed_ == 0;
}

double Progress::Seconds() const
{
    return std::chrono::duration<double>(Clock::now() - start_).count();
}

void Progress::Show(bool now)
{
    if (!display_.line)
        return;
    const Clock::time_point time = Clock::now();
    // Ordinary updates are skipped within 200 ms of the last drawing; drawing on request (now)
    // always goes through.
    if (!now && time - shown_ < kInterval)
        return;
    shown_ = time;
    // Clearing after the text removes what is left of a longer line drawn before.
    Print(std::string("\r").append(Line()).append(kClearToLineEnd));
    drawn_ = true;
}

// On a narrow terminal the count and the time left stay longest.
std::string Progress::Line() const
{
    std::vector<Part> parts;
    std::string files = std::to_string(Done());
    if (total_) {
        files.append("/").append(std::to_string(*total_)).append(" files");
        if (*total_ > 0)
            files.append(" (").append(std::to_string(Done() * 100 / *total_)).append("%)");
    } else {
        files += " files";
    }
    parts.push_back({files, 0});
    parts.push_back({HumanBytes(static_cast<double>(bytesRead_)) + " read", 2});
    parts.push_back({HumanBytes(static_cast<double>(bytesWritten_)) + " written", 5});
    const double seconds = Seconds();
    // Rates appear only after one second and at least one finished file, which avoids dividing by
    // zero and wild early figures.
    if (seconds >= 1 && Done() > 0) {
        const double filesPerSecond = static_cast<double>(Done()) / seconds;
        parts.push_back({Rate(filesPerSecond, "files/s"), 3});
        parts.push_back({HumanBytes(static_cast<double>(bytesRead_) / seconds) + "/s", 4});
        if (total_ && *total_ > Done())
            parts.push_back({HumanDuration(static_cast<double>(*total_ - Done()) / filesPerSecond) + " left", 1});
    }
    const unsigned columns = TerminalColumns();
    // A width of 0 means the terminal did not say, so 80 is used; the subtraction keeps the last
    // column free.
    return Fitted(parts, (columns ? columns : kDefaultColumns) - 1);
}

std::string Progress::Summary() const
{
    // The rates in the summary count skipped and failed files too; the "incomplete" part appears
    // only when there is at least one.
    std::string summary = std::to_string(converted_) + " converted, ";
    if (incomplete_ > 0)
        summary += std::to_string(incomplete_) + " of them incomplete, ";
    summary += std::to_string(skipped_) + " skipped, " + std::to_string(failed_) + " failed";
    const double seconds = Seconds();
    summary += " in " + HumanDuration(seconds);
    if (seconds > 0)
        summary += " (" + Rate(static_cast<double>(Done()) / seconds, "files/s") + ", " +
                   HumanBytes(static_cast<double>(bytesRead_) / seconds) + "/s)";
    return summary;
}

} // namespace ruvelt::cli
