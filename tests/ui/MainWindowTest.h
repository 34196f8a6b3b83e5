#pragma once

#include "tests/toolkit/GuiTest.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

#include <QTest>

#include <gtest/gtest.h>

namespace ruvelt::test {

// The program's two windows as start-up makes them, the main window shown
// and active.
class MainWindowTest : public ::testing::Test, public GuiTest {
protected:
    MainWindowTest()
    {
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        Form1->Show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form1));
    }
};

} // namespace ruvelt::test
