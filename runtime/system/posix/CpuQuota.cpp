// The CPU quota of the process's control group, as Linux keeps it: in
// cgroup v2 a group's cpu.max ("QUOTA PERIOD", or "max PERIOD" for none),
// in v1 the cpu controller's cpu.cfs_quota_us (-1 for none) and
// cpu.cfs_period_us, both in microseconds. Every group from the process's
// own up to the hierarchy's root may hold one, and the smallest holds.
// Where the group lies: the process's path in /proc/self/cgroup, below the
// hierarchy's mount that /proc/self/mountinfo names (a container sees only
// its part of the tree, mounted from the root of its own group).

#include "runtime/system/Native.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace ruvelt::system {

namespace {

// Where one hierarchy is: its mount point, the group its root shows, and
// the process's group in it.
struct Hierarchy {
    std::string mountPoint;
    std::string root;
    std::string group;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

bool Names(const std::string& list, const std::string& name)
{
    const std::vector<std::string> names = Split(list, ',');
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The process's group in the v2 hierarchy ("0::PATH"), or in the v1 one
// with the cpu controller ("N:cpu,cpuacct:PATH").
std::optional<std::string> OwnGroup(bool unified)
{
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos)
            continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        if (unified ? line.compare(0, first, "0") == 0 && controllers.empty() : Names(controllers, "cpu"))
            return line.substr(second + 1);
    }
    return std::nullopt;
}

// The mount of the hierarchy: "ID PARENT MAJOR:MINOR ROOT MOUNTPOINT
// OPTIONS [TAGS...] - TYPE SOURCE SUPEROPTIONS".
std::optional<Hierarchy> Mounted(bool unified)
{
    std::ifstream in("/proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, mountPoint, field;
        fields >> id >> parent >> device >> root >> mountPoint;
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        fields >> type >> source >> options;
        if (unified ? type == "cgroup2" : type == "cgroup" && Names(options, "cpu"))
            return Hierarchy{mountPoint, root, {}};
    }
    return std::nullopt;
}

std::optional<long long> Number(const std::string& text)
{
    try {
        std::size_t used = 0;
        const long long value = std::stoll(text, &used);
        return used == text.size() ? std::optional(value) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string FirstLine(const std::string& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The processors a group's own quota allows, rounded up; 0 for none.
unsigned Allowed(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return 0;
    return static_cast<unsigned>(std::max<long long>((quota + period - 1) / period, 1));
}

unsigned GroupQuota(const std::string& folder, bool unified)
{
    if (unified) {
        const std::vector<std::string> fields = Split(FirstLine(folder + "/cpu.max"), ' ');
        if (fields.size() != 2 || fields[0] == "max")
            return 0;
        const auto quota = Number(fields[0]), period = Number(fields[1]);
        return quota && period ? Allowed(*quota, *period) : 0;
    }
    const auto quota = Number(FirstLine(folder + "/cpu.cfs_quota_us"));
    const auto period = Number(FirstLine(folder + "/cpu.cfs_period_us"));
    return quota && period ? Allowed(*quota, *period) : 0;
}

// The smallest quota from the process's group up to the mount's root.
unsigned HierarchyQuota(bool unified)
{
    std::optional<Hierarchy> hierarchy = Mounted(unified);
    const std::optional<std::string> group = OwnGroup(unified);
    if (!hierarchy || !group)
        return 0;
    // The part of the group's path below what the mount shows.
    std::string below = *group;
    if (hierarchy->root != "/" && below.rfind(hierarchy->root, 0) == 0)
        below = below.substr(hierarchy->root.size());
    unsigned smallest = 0;
    for (;;) {
        const unsigned quota = GroupQuota(hierarchy->mountPoint + below, unified);
        if (quota && (!smallest || quota < smallest))
            smallest = quota;
        const std::size_t slash = below.rfind('/');
        if (below.empty() || slash == std::string::npos)
            break;
        below.erase(slash);
    }
    return smallest;
}

} // namespace

unsigned ProcessorsQuota()
{
    const unsigned unified = HierarchyQuota(true), v1 = HierarchyQuota(false);
    if (unified && v1)
        return std::min(unified, v1);
    return unified ? unified : v1;
}

} // namespace ruvelt::system
