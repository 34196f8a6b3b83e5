/*
 * Binds the About box's fields to its named components and makes OK close the box.
 */
#include "ui/Unit2.h"

namespace ruvelt {

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox()
    : TForm(QStringLiteral("Unit2")),
      Panel1(Component<TPanel>("Panel1")),
      ProgramIcon(Component<TImage>("ProgramIcon")),
      ProductName(Component<TLabel>("ProductName")),
      Label1(Component<TLabel>("Label1")),
      Version(Component<TLabel>("Version")),
      Label2(Component<TLabel>("Label2")),
      Copyright(Component<TLabel>("Copyright")),
      Label3(Component<TLabel>("Label3")),
      Comments(Component<TLabel>("Comments")),
      Label4(Component<TLabel>("Label4")),
      Label5(Component<TLabel>("Label5")),
      Label6(Component<TLabel>("Label6")),
      Label7(Component<TLabel>("Label7")),
      OKButton(Component<TButton>("OKButton"))
{
    OKButton->OnClick = Bind(this, &TAboutBox::OKButtonClick);
}

void TAboutBox::OKButtonClick(TObject*)
{
    // Since closing only hides the box, AboutBox still points to a live form that About1Click can
    // show again.
    Close();
}

} // namespace ruvelt
