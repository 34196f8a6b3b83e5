#pragma once

#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/FileDialog.h"
#include "toolkit/Form.h"
#include "toolkit/Image.h"
#include "toolkit/Label.h"
#include "toolkit/Menu.h"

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
