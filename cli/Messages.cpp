/*
 * Builds the one-line texts the converter prints: lines about a source carry the program's name
 * and the source before the message, and run-wide warnings carry only the name. Other helpers
 * describe what an incomplete bitmap lacks, a colour profile left behind, and the "source ->
 * target" line of a planned or verbose conversion. Byte counts and durations are rounded to short
 * forms of at most three significant digits.
 */
#include "cli/Messages.h"

#include "cli/CommandLine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace ruvelt::cli {

std::string SourceLine(const std::string& source, const std::string& message)
{
    return std::string(kProgramName) + ": " + source + ": " + message;
}

std::string SourceWarning(const std::string& source, const std::string& text)
{
    return SourceLine(source, "warning: " + text);
}

std::string RunWarning(const std::string& text)
{
    return std::string(kProgramName) + ": warning: " + text;
}

// Each part appears only when its count is positive, and the two are joined by "; ". For example,
// rows 100 with missingRows 3 and pixelsPastColours 0 gives "3 of 100 rows missing". With neither
// part the text is empty. The colour part depends on the pixels past the table, not on
// missingColours.
std::string WhatIsMissing(const BitmapShortfall& shortfall)
{
    std::string text;
    if (shortfall.missingRows > 0)
        text = std::to_string(shortfall.missingRows) + " of " + std::to_string(shortfall.rows) + " rows missing";
    if (shortfall.pixelsPastColours > 0) {
        if (!text.empty())
            text += "; ";
        text += std::to_string(shortfall.missingColours) + " of " + std::to_string(shortfall.colours) +
                " colour table entries missing, used by " + std::to_string(shortfall.pixelsPastColours) +
                (shortfall.pixelsPastColours == 1 ? " pixel" : " pixels");
    }
    return text;
}

std::string RefusedIncomplete(const BitmapShortfall& shortfall)
{
    return WhatIsMissing(shortfall) + ", refused by --strict";
}

std::string AlreadyTargetOf(const std::string& target, const std::string& owner)
{
    return target + " is already the target of " + owner;
}

std::string TargetIsASource(const std::string& target)
{
    return target + " is one of this run's sources";
}

// Only a linked profile or one reaching outside the file yields text. None and Embedded give an
// empty string.
std::string MetadataNotKept(const KeptMetadata& metadata)
{
    switch (metadata.profile) {
    case KeptMetadata::Profile::Linked:
        return "the colour profile is linked to " + metadata.linkedName + ", which is not opened";
    case KeptMetadata::Profile::Outside:
        return "the colour profile reaches past the end of the file and is left out";
    case KeptMetadata::Profile::None:
    case KeptMetadata::Profile::Embedded:
        break;
    }
    return {};
}

std::string PlannedLine(const std::string& source, const std::string& target)
{
    return source + " -> " + target;
}

std::string VerboseLine(const std::string& source, const std::string& target, std::uint64_t bytesRead,
                        std::uint64_t bytesWritten, double milliseconds)
{
    // The milliseconds are turned into seconds because HumanDuration takes seconds.
    return PlannedLine(source, target) + " (" + HumanBytes(static_cast<double>(bytesRead)) + " -> " +
           HumanBytes(static_cast<double>(bytesWritten)) + ", " + HumanDuration(milliseconds / 1000) + ")";
}

std::string HumanBytes(double bytes)
{
    static constexpr const char* kUnits[] = {"B", "kB", "MB", "GB", "TB", "PB", "EB"};
    // Each pass divides by 1000: 1234567 becomes 1234.567 kB and then 1.234567 MB, which prints as
    // "1.23 MB". Past EB the loop stops, and the number keeps growing in EB.
    std::size_t unit = 0;
    // 999.5 kB would print as "1000 kB".
    while (bytes >= 999.5 && unit + 1 < std::size(kUnits)) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    if (unit == 0)
        std::snprintf(text, sizeof text, "%.0f B", bytes);
    else
        std::snprintf(text, sizeof text, bytes < 9.995 ? "%.2f %s" : bytes < 99.95 ? "%.1f %s" : "%.0f %s", bytes,
                      kUnits[unit]);
    return text;
}

std::string HumanDuration(double seconds)
{
    char text[32];
    // A negative time, for instance from clock skew, prints as zero.
    seconds = std::max(seconds, 0.0);
    // 0.09996 s printed with %.1f would read "100.0 ms", so it takes the whole-millisecond form.
    // From 59.95 s on, "60.0 s" would appear, so the minute form "1:00" is used.
    if (seconds < 0.09995)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    else if (seconds < 0.9995)
        std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
    else if (seconds < 59.95)
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    if (seconds < 59.95)
        return text;
    // The time is rounded to whole seconds first. For example, 3725.4 becomes 3725, which is 1
    // hour, 2 minutes and 5 seconds, printed as "1:02:05".
    const auto whole = static_cast<long long>(std::llround(seconds));
    const long long hours = whole / 3600, minutes = whole / 60 % 60, rest = whole % 60;
    if (hours > 0)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", hours, minutes, rest);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", minutes, rest);
    return text;
}

} // namespace ruvelt::cli
