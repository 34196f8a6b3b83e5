/*
 * Turns an exception that escaped start-up into the text of an error report and shows it. The text
 * gives the exception's class, the executable's name and the failing code's offset inside its
 * loaded object, then the message ending in a full stop.
 */
#include "toolkit/StartupFailure.h"

#include "runtime/FailureText.h"

#include <QApplication>
#include <QMessageBox>

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

namespace ruvelt {

QString StartupFailureText(std::exception_ptr exception, const void* failingCode)
{
    const TFailure failure = DescribeFailure(exception);
    std::error_code error;
    // The executable's file name comes from the /proc link; if the link cannot be read, error
    // holds the failure and the name is empty.
    const std::string module = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    Dl_info info{};
    // dladdr gives the base of the object that holds the code, and the offset is the address minus
    // that base; it is 0 when dladdr finds no object.
    const auto offset = dladdr(failingCode, &info) != 0
        ? static_cast<unsigned long long>(static_cast<const char*>(failingCode) - static_cast<const char*>(info.dli_fbase))
        : 0ULL;

    // %08llX pads to at least eight hex digits, so offset 0x1A2B reads 00001A2B.
    QString text = QString::asprintf("Exception %s in module %s at %08llX.\n", failure.className.c_str(),
                                     module.c_str(), offset);
    text += QString::fromStdString(failure.message);
    if (!failure.message.empty() && failure.message.back() != '.')
        text += QLatin1Char('.');
    return text;
}

void ShowStartupFailure(const QString& text)
{
    std::fprintf(stderr, "ruvelt: %s\n", qPrintable(text));
    // Without a widget application no box can open, so only the standard-error line remains.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace ruvelt
