#pragma once

#include <QString>

namespace ruvelt {

// The full name of a file of the program's resources: the layouts and the
// pictures stored with them, in share/ruvelt beside the program's folder.
QString ResourceFile(const QString& name);

} // namespace ruvelt
