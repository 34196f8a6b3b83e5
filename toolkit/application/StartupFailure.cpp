/*
 * Builds the start-up failure report and shows it: first on standard error, then in a desktop
 * system box, and else in a Qt box. The text names the exception class, the program and the
 * failing code's offset as desktop::LocateCode gives them, followed by the message with a full
 * stop added.
 */
#include "toolkit/application/StartupFailure.h"

#include "runtime/FailureText.h"
#include "toolkit/desktop/Desktop.h"
#include "toolkit/desktop/SystemBoxes.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

namespace ruvelt {

QString StartupFailureText(std::exception_ptr exception, const void* failingCode)
{
    const FailureDescription failure = DescribeFailure(exception);
    const desktop::CodeLocation location = desktop::LocateCode(failingCode);
    // %08llX zero-pads the offset to at least eight hex digits.
    QString text = QString::asprintf("Exception %s in module %s at %08llX.\n", failure.className.c_str(),
                                     location.program.c_str(), location.offset);
    text += QString::fromStdString(failure.message);
    // A message that is empty or already ends in '.' gets no extra full stop.
    if (!failure.message.empty() && failure.message.back() != '.')
        text += QLatin1Char('.');
    return text;
}

void ShowStartupFailure(const QString& text)
{
    std::fprintf(stderr, "ruvelt: %s\n", qPrintable(text));
    if (desktop::ShowSystemMessageBox(QStringLiteral("Application Error"), text, desktop::BoxIcon::Stop,
                                      desktop::BoxOwner::Task))
        return;
    // Reached only when the system box was not shown; a Qt box needs a widget application, without
    // which the standard-error line is all there is.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace ruvelt
