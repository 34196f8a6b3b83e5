/*
 * Joins a resource name to share/ruvelt, one folder above the program's own folder.
 */
#include "toolkit/controls/ResourceFile.h"

#include <QCoreApplication>
#include <QDir>

namespace ruvelt {

QString ResourceFile(const QString& name)
{
    // cleanPath folds the "..", so a program in /opt/x/bin gets /opt/x/share/ruvelt/name.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/ruvelt/") + name);
}

} // namespace ruvelt
