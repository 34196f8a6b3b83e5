#pragma once

#include <QObject>
#include <QString>

#include <string>

namespace ruvelt {

// The file-open dialog: the desktop's own where it has one (Windows: the
// common dialog, owned by the application), elsewhere Qt's own dialog,
// owned by the window that holds the component.
// A typed name of a file that does not exist is returned as typed; the
// folder of the confirmed name becomes the current folder; the last name is
// offered again the next time.
class TOpenDialog : public QObject {
    Q_OBJECT
    // "description|patterns|description|patterns...", the patterns of one
    // entry separated by ";" or ",".
    Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ FilterIndex WRITE SetFilterIndex)
    // Appended, after a ".", to a confirmed name that has no extension.
    Q_PROPERTY(QString DefaultExt READ DefaultExt WRITE SetDefaultExt)

public:
    // The longest name the dialog returns; a longer one is no answer.
    static constexpr int kMaxFileName = 259;

    explicit TOpenDialog(QObject* parent);

    // Runs the dialog modal to the whole application; true when the user
    // confirmed a name, which FileName then holds.
    bool Execute();

    // The name in the file system's encoding, as the engine opens it.
    std::string FileName() const;
    void SetFileName(const std::string& fileName);
    QString Filter() const { return filter_; }
    void SetFilter(const QString& filter) { filter_ = filter; }
    int FilterIndex() const { return filterIndex_; }
    void SetFilterIndex(int index) { filterIndex_ = index; }
    QString DefaultExt() const { return defaultExt_; }
    void SetDefaultExt(const QString& extension) { defaultExt_ = extension; }

protected:
    virtual bool Saving() const { return false; }

private:
    QString fileName_;
    QString filter_;
    int filterIndex_ = 1;
    QString defaultExt_;
};

// The file-save dialog: the same, and choosing an existing file asks no
// question.
class TSaveDialog : public TOpenDialog {
    Q_OBJECT

public:
    using TOpenDialog::TOpenDialog;

protected:
    bool Saving() const override { return true; }
};

} // namespace ruvelt
