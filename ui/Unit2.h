#pragma once

#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Panel.h"
#include "toolkit/window/Form.h"

namespace ruvelt {

// The About box: the program's name, version and maker. Shown modeless;
// closing it only hides it.
class TAboutBox : public TForm {
    Q_OBJECT

public:
    TAboutBox();

    TPanel* Panel1;
    TImage* ProgramIcon;
    TLabel* ProductName;
    TLabel* Label1;
    TLabel* Version;
    TLabel* Label2;
    TLabel* Copyright;
    TLabel* Label3;
    TLabel* Comments;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TLabel* Label7;
    TButton* OKButton;

    void OKButtonClick(TObject* Sender);
};

extern TAboutBox* AboutBox;

} // namespace ruvelt
