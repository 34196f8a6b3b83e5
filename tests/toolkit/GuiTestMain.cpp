// The tests of the window layer run on Qt's offscreen platform, also when
// CTest lists them at build time. The Windows build's Qt has only the
// system's own platform: there they run on Windows' (under Wine, on an X
// server of their own).

#include <QByteArray>
#include <QtGlobal>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
