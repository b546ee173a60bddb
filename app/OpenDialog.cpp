#include "app/OpenDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

const char* const kLastFolderKey = "open/lastFolder";

} // namespace

std::unique_ptr<QSettings> ViewerSettings() {
    // An ini file in the user's configuration folder (XDG_CONFIG_HOME, else ~/.config).
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("VYL"), QStringLiteral("vyl"));
}

QStringList QtNameFilters(const QString& classicFilter) {
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Qt matches the patterns in the last parentheses and, with the details hidden, shows
        // the text before them; so the text stays as written whatever the pattern becomes.
        QString pattern = parts[i + 1];
        if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        out << parts[i] + QStringLiteral(" (") + pattern + QLatin1Char(')');
    }
    return out;
}

int NameFilterIndex(const QString& classicFilter, const QString& selected) {
    // With the details hidden Qt reports the filter by its shown text.
    const QStringList full = QtNameFilters(classicFilter);
    const QStringList parts = classicFilter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < full.size(); ++i)
        if (selected == full[i] || selected == parts[2 * i]) return static_cast<int>(i);
    return -1;
}

std::unique_ptr<QFileDialog> MakeOpenDialog(QWidget* parent, const OpenDialogState& state) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = QtNameFilters(state.filter);
    dialog->setNameFilters(filters);
    if (state.filterIndex >= 0 && state.filterIndex < filters.size())
        dialog->selectNameFilter(filters[state.filterIndex]);
    if (!state.fileName.isEmpty())
        dialog->selectFile(state.fileName);
    else if (!state.directory.isEmpty())
        dialog->setDirectory(state.directory);
    return dialog;
}

void RunOpenDialog(QWidget* parent, OpenDialogState& state) {
    const std::unique_ptr<QFileDialog> dialog = MakeOpenDialog(parent, state);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return;
    state.fileName = dialog->selectedFiles().first();
    state.filterIndex = NameFilterIndex(state.filter, dialog->selectedNameFilter());
    state.directory = QFileInfo(state.fileName).absolutePath();
}

QString LoadLastFolder() {
    return ViewerSettings()->value(QLatin1String(kLastFolderKey)).toString();
}

void SaveLastFolder(const QString& folder) {
    ViewerSettings()->setValue(QLatin1String(kLastFolderKey), folder);
}
