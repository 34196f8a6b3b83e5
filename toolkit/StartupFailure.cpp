#include "toolkit/StartupFailure.h"

#include "runtime/Exception.h"

#include <QApplication>
#include <QMessageBox>

#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <typeinfo>

namespace ruvelt {

namespace {

std::string Demangled(const char* name)
{
    int status = 0;
    const std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && readable ? readable.get() : name;
}

struct Failure {
    std::string className = "Exception";
    std::string message;
};

Failure Describe(std::exception_ptr exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const Exception& e) {
        return {e.ClassName(), e.Message()};
    } catch (const std::bad_alloc&) {
        return {"EOutOfMemory", std::string(messages::OutOfMemory)};
    } catch (const std::exception& e) {
        return {Demangled(typeid(e).name()), e.what()};
    } catch (...) {
        return {};
    }
}

} // namespace

QString StartupFailureText(std::exception_ptr exception, const void* failingCode)
{
    const Failure failure = Describe(exception);
    std::error_code error;
    const std::string module = std::filesystem::read_symlink("/proc/self/exe", error).filename().string();
    Dl_info info{};
    const auto offset = dladdr(failingCode, &info) != 0
        ? static_cast<unsigned long long>(static_cast<const char*>(failingCode) - static_cast<const char*>(info.dli_fbase))
        : 0ULL;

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
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

} // namespace ruvelt
