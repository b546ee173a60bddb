// TForm1 and files dropped on the window: a map opens as File > Open... opens it; flight logs
// and folders of them are for building a map, which the window cannot do yet.
#include "app/Unit1.h"

#include "platform/Platform.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

namespace {

// The local files a drag carries; empty when it carries anything else too.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        paths << url.toLocalFile();
    }
    return paths;
}

bool IsFlightLogOrFolder(const QString& path) {
    const QFileInfo info(path);
    return info.isDir() || info.suffix().compare(QLatin1String("igc"), Qt::CaseInsensitive) == 0;
}

} // namespace

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty()) return;
    event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
    const QStringList paths = LocalFiles(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    platform::Guarded([&] { FilesDropped(paths); });
}

void TForm1::FilesDropped(const QStringList& paths) {
    if (std::any_of(paths.begin(), paths.end(), IsFlightLogOrFolder)) {
        platform::ShowMessage(
            QStringLiteral("Building maps from flight logs in this window is coming.\n\nUntil "
                           "then, build the map with vyl-build and drop the .vyl file here."));
        return;
    }
    if (paths.size() > 1) {
        platform::ShowMessage(
            QStringLiteral("Drop one map at a time: %1 files were dropped.").arg(paths.size()));
        return;
    }
    // Any other file is tried as a map, as File > Open... with "Any file" would.
    OpenAsChosen(QFile::encodeName(paths.front()).toStdString());
}
