#pragma once
// File > Open...'s dialog: what it keeps between uses, the classic filter turned into Qt's,
// and the folder used last, which outlives the program.

#include <QString>
#include <QStringList>

#include <memory>

class QFileDialog;
class QSettings;
class QWidget;

// What the open dialog keeps between uses: the filter in the classic "text|pattern|..." form,
// the file chosen last, the filter confirmed last (0-based) and the folder it starts in.
struct OpenDialogState {
    QString filter;
    QString fileName;
    int filterIndex = 0;
    QString directory;
};

// Qt's name filters for a classic filter. Each shows its text as written, and matches with
// the classic meaning of its pattern: "*.*" is every file, those without a dot too.
QStringList QtNameFilters(const QString& classicFilter);

// The 0-based index in classicFilter of the filter the dialog reports as selected, or -1.
int NameFilterIndex(const QString& classicFilter, const QString& selected);

// The dialog as File > Open... shows it for state.
std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const OpenDialogState& state);

// Shows the dialog; on confirmation takes the file, the filter and the folder into state.
void RunOpenDialog(QWidget* parent, OpenDialogState& state);

// The folder of the file opened last, in this run or an earlier one; empty if none.
QString LoadLastFolder();
void SaveLastFolder(const QString& folder);

// What the viewer keeps between runs (the folder above, the build dialog's choices).
std::unique_ptr<QSettings> ViewerSettings();
