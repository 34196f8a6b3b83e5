/*
 * Handles the main window's events. Load reads the chosen bitmap into the preview, enables
 * Convert, and relabels and disables its own button while the read runs. Convert rereads the
 * source file by the name from the open dialog, not from the preview, and writes it at the quality
 * typed in the combo box to the name picked in the save dialog. The menu closes the window or
 * shows the About box.
 */
#include "ui/Unit1.h"

#include "imaging/conversion/Convert.h"
#include "toolkit/controls/OnFailure.h"
#include "toolkit/window/MessageBox.h"
#include "ui/Unit2.h"

namespace ruvelt {

// Both handler sets reach the windows through these globals, so Form1 and AboutBox must be set
// before the menu can be used.
TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm(QStringLiteral("Unit1")),
      Button1(Component<TButton>("Button1")),
      ComboBox1(Component<TComboBox>("ComboBox1")),
      Label1(Component<TLabel>("Label1")),
      OpenDialog1(Component<TOpenDialog>("OpenDialog1")),
      SaveDialog1(Component<TSaveDialog>("SaveDialog1")),
      Image1(Component<TImage>("Image1")),
      Label2(Component<TLabel>("Label2")),
      Button2(Component<TButton>("Button2")),
      MainMenu1(Component<TMainMenu>("MainMenu1")),
      File1(Component<TMenuItem>("File1")),
      Help1(Component<TMenuItem>("Help1")),
      About1(Component<TMenuItem>("About1")),
      Exit1(Component<TMenuItem>("Exit1"))
{
    // Each handler is wired only after every field above is bound, so no event can reach a null
    // control.
    Button1->OnClick = Bind(this, &TForm1::Button1Click);
    Button2->OnClick = Bind(this, &TForm1::Button2Click);
    Exit1->OnClick = Bind(this, &TForm1::Exit1Click);
    About1->OnClick = Bind(this, &TForm1::About1Click);
    ComboBox1->OnChange = Bind(this, &TForm1::ComboBox1Change);
}

// Convert: the loaded file, read again, as a progressive JPEG file.
void TForm1::Button1Click(TObject*)
{
    // Cancelling the save dialog leaves the button and the files untouched.
    if (!SaveDialog1->Execute())
        return;
    Button1->SetCaption(QStringLiteral("Converting..."));
    Button1->SetEnabled(false);
    const OnFailure ready([this] {
        Button1->SetCaption(QStringLiteral("Convert"));
        Button1->SetEnabled(true);
    });
    // The quality passes on as the combo box's raw text, which ComboBox1Change only keeps from
    // being empty.
    ConvertBitmapFile(OpenDialog1->FileName(), ComboBox1->Text(), SaveDialog1->FileName());
    Button1->SetCaption(QStringLiteral("Convert"));
    Button1->SetEnabled(true);
}

// Load: a bitmap file into the preview.
void TForm1::Button2Click(TObject*)
{
    if (!OpenDialog1->Execute())
        return;
    // The window shows that it is busy before the read holds it.
    Label1->Repaint();
    Label2->Repaint();
    ComboBox1->Repaint();
    Button2->SetCaption(QStringLiteral("Loading..."));
    Button2->SetEnabled(false);
    // Repaint draws at once, before the blocking load, unlike an update that would wait for the
    // event loop.
    Button1->Repaint();
    const OnFailure ready([this] {
        Button2->SetCaption(QStringLiteral("Load"));
        Button2->SetEnabled(true);
    });
    Image1->Picture().LoadFromFile(OpenDialog1->FileName());
    // Convert is enabled only after LoadFromFile returns, so a failed load leaves it as it was.
    Button1->SetEnabled(true);
    Button2->SetCaption(QStringLiteral("Load"));
    Button2->SetEnabled(true);
}

void TForm1::Exit1Click(TObject*)
{
    // This closes through the global Form1, not this, so Form1 must already point to this window.
    Form1->Close();
}

void TForm1::About1Click(TObject*)
{
    AboutBox->Show();
}

// The quality box is never left empty.
void TForm1::ComboBox1Change(TObject*)
{
    // Only empty text is caught; other text, such as 0 or letters, passes unchanged despite the
    // message.
    if (ComboBox1->Text().empty()) {
        ShowMessage(QStringLiteral("Please put a number in between 1 and 100"));
        ComboBox1->SetText(QStringLiteral("100"));
    }
}

} // namespace ruvelt
