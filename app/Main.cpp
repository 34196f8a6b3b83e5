/*
 * Hands RunApplication a start-up that initializes the application, sets its title, creates Form1
 * and AboutBox, then runs it.
 */
#include "toolkit/application/Application.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"

using namespace ruvelt;

int main(int argc, char** argv)
{
    return RunApplication(argc, argv, [] {
        Application->Initialize();
        Application->SetTitle(QStringLiteral("Ruvelt"));
        Application->CreateForm(Form1);
        Application->CreateForm(AboutBox);
        Application->Run();
    });
}
