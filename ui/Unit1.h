#pragma once

#include "toolkit/controls/Button.h"
#include "toolkit/controls/ComboBox.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/Menu.h"
#include "toolkit/window/FileDialog.h"
#include "toolkit/window/Form.h"

namespace ruvelt {

// The main window: Load shows a bitmap in the preview, the quality box
// holds the JPEG quality, Convert writes the loaded file as a JPEG file.
class TForm1 : public TForm {
    Q_OBJECT

public:
    TForm1();

    TButton* Button1;
    TComboBox* ComboBox1;
    TLabel* Label1;
    TOpenDialog* OpenDialog1;
    TSaveDialog* SaveDialog1;
    TImage* Image1;
    TLabel* Label2;
    TButton* Button2;
    TMainMenu* MainMenu1;
    TMenuItem* File1;
    TMenuItem* Help1;
    TMenuItem* About1;
    TMenuItem* Exit1;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Exit1Click(TObject* Sender);
    void About1Click(TObject* Sender);
    void ComboBox1Change(TObject* Sender);
};

extern TForm1* Form1;

} // namespace ruvelt
